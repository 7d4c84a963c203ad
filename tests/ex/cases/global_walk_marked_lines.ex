# The walk visits each line still marked, in order: commands that change lines below the
# current one, join them or move them to the end leave the other marks on their lines.
=== args
-e notes
=== file notes crlf
a1
b
a2
c
=== stdin
g/a/j
w
e! other
g/a/.,+1d
w
q
=== file other crlf
a1
b
a2
c
d
=== expect-file notes crlf
a1 b
a2 c
=== expect-file other crlf
d
=== exit 0
