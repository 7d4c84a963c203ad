# An empty ex line runs ".+1": the next line becomes the current one.
=== args
-e notes
=== file notes crlf
a
b
c
d
e
=== stdin
2

d
w
q
=== expect-file notes crlf
a
b
d
e
=== exit 0
