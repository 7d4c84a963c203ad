# A range limits the walk; deleting the line above each visited line leaves the walk intact.
=== args
-e notes
=== file notes crlf
head
k1
tail1
k2
tail2
k3
=== stdin
2,6g/^k/-1d
w
q
=== expect-file notes crlf
k1
k2
k3
=== exit 0
