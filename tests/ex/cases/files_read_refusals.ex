# read refuses a missing file, a folder, and leaves the text as it was; undo then has
# nothing of theirs to take back.
=== args
-e notes
=== file notes crlf
one
=== mkdir box
=== stdin
r missing
r box
r
w
q
=== stdout contains
Can't open "missing"
"box" is not a regular file
Can't open ""
=== expect-file notes crlf
one
