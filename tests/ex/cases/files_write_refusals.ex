# Writing to a folder or to a name in a missing folder fails with the system's message and
# ends the script (status 1); a write under the file's own name works.
=== args
-e notes
=== file notes crlf
one
two
=== mkdir box
=== stdin
1d
1w! box
=== stdin
1d
1w nofolder/x
=== stdin
1d
w! box
=== stdin
1d
w nofolder/x
=== stdin
1d
w
q
=== stdout contains
Can't write to "box"
Can't write to "nofolder/x"
Can't write to "box" -- NOT WRITTEN
Can't write to "nofolder/x" -- NOT WRITTEN
=== expect-file notes crlf
two
=== expect-file nofolder/x missing
=== exit 1 1 1 1 0
