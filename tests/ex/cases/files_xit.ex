# x writes a modified text and leaves; an unchanged text is left without writing.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
2d
x
=== stdout contains
Wrote "notes"  1 lines, 5 characters
=== expect-file notes crlf
one
