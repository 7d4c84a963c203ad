# The deletion and every typed line of "c" are one change: one undo takes it all back.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
2c
a
b
.
u
w
q
=== expect-file notes crlf
one
two
three
