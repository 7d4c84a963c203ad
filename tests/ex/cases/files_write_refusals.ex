# Writing to a folder or to a name in a missing folder fails with the system's message and
# leaves the text as it was, so a later write under the file's own name still works.
=== args
-e notes
=== file notes crlf
one
two
=== mkdir box
=== stdin
1d
1w! box
1w nofolder/x
w! box
w nofolder/x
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
