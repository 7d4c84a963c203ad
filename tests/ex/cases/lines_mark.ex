# "k x" sets mark x, which addresses then use; "k xy" and "k 1" are refused
# (each ends its script, status 1).
=== args
-e notes
=== file notes crlf
a
b
c
=== stdin
k xy
=== stdin
k 1
=== stdin
2k x
mark y
'x,$d
w
q
=== stdout contains
Invalid mark name
Invalid mark name
=== expect-file notes crlf
a
=== exit 1 1 0
