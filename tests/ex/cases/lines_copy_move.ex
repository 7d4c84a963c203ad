# copy and move: "m1" into the moved lines is refused, "m4" onto the last moved line is a
# no-op, "m0" moves to the top, "co$" copies to the end; the cursor ends on the last line
# inserted.
=== args
-e notes
=== file notes crlf
a
b
c
d
e
=== stdin
2,4m1
2,4m4
4,5m0
=
1,2co$
=
2t0
=
co nonsense
w
q
=== stdout contains
invalid destination address
2
7
1
invalid destination address
=== expect-file notes crlf
e
d
e
a
b
c
d
e
