# Joining, substituting in and changing every line of the text replace those lines and add
# none: the text never gains an empty last line.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
%j
w step1
s/o/0/g
w step2
%c
new
.
w
q
=== stdout contains
Wrote "step1"  1 lines, 9 characters
Wrote "step2"  1 lines, 9 characters
Wrote "notes"  1 lines, 5 characters
=== expect-file step1 crlf
one two
=== expect-file step2 crlf
0ne tw0
=== expect-file notes crlf
new
