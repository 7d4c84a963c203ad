# x on an unchanged text does not write it: an LF-only file stays as it is.
=== args
-e notes
=== file notes
one
=== stdin
x
=== expect-file notes
one
