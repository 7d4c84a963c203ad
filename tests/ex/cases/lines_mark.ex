# "k x" sets mark x, which addresses then use; "k xy" and "k 1" are refused.
=== args
-e notes
=== file notes crlf
a
b
c
=== stdin
2k x
mark y
k xy
k 1
'x,$d
w
q
=== stdout contains
Invalid mark name
Invalid mark name
=== expect-file notes crlf
a
