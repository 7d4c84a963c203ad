# ">>" adds to the end of a file and creates one that is not there, for the whole text as for
# a range; a blank may stand between ">>" and the name.
=== args
-e notes
=== file notes crlf
a
b
c
=== file old crlf
x
=== stdin
w>>new
w >> spaced
1,2w >> range
2,3w>>range
w >>old
q
=== stdout contains
Wrote "new"  3 lines, 9 characters
Wrote "spaced"  3 lines, 9 characters
Wrote "old"  3 lines, 9 characters
=== expect-file new crlf
a
b
c
=== expect-file spaced crlf
a
b
c
=== expect-file range crlf
a
b
b
c
=== expect-file old crlf
x
a
b
c
=== expect-file notes unchanged
=== exit 0
