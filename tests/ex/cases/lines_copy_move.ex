# copy and move: "m1" into the moved lines is refused (ending the script,
# status 1), "m4" onto the last moved line is a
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
=== stdin
2,4m4
4,5m0
=
1,2co$
=
2t0
=
w
q
=== stdin
co nonsense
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
=== exit 1 0 1
