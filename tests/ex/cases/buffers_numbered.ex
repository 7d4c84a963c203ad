# Deletions without a name shift the numbered buffers: the last is in 1, the one before in 2.
=== args
-e notes
=== file notes crlf
a
b
c
d
=== stdin
1d
1d
$pu 1
$pu 2
$pu
w
q
=== expect-file notes crlf
c
d
b
a
b
