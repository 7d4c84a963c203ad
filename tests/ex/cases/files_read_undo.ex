# A read is one change: one undo takes all its lines back.
=== args
-e notes
=== file notes crlf
one
=== file part crlf
a
b
c
=== stdin
r part
u
w
q
=== expect-file notes crlf
one
