# wq writes the file even when nothing changed: the LF-only file comes back byte for byte.
=== args
-e notes
=== file notes
one
two
=== stdin
wq
=== stdout contains
Wrote "notes"  2 lines, 8 characters
=== expect-file notes unchanged
