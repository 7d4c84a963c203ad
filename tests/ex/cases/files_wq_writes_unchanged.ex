# wq writes the file even when nothing changed: the LF-only file comes back with CR LF.
=== args
-e notes
=== file notes
one
two
=== stdin
wq
=== stdout contains
Wrote "notes"  2 lines, 10 characters
=== expect-file notes crlf
one
two
