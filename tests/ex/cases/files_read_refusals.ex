# read refuses a missing file and a folder (each a failure that ends the script, status 1) and
# leaves the text as it was.
=== args
-e notes
=== file notes crlf
one
=== mkdir box
=== stdin
r missing
=== stdin
r box
=== stdin
r
=== stdout contains
Can't open "missing"
"box" is not a regular file
Can't open ""
=== expect-file notes unchanged
=== exit 1
