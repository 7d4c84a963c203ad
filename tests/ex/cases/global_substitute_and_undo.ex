# ":g/x/s/a/b/" substitutes quietly on each line; the whole global command is one undo step,
# and an empty command leaves the cursor on the last matching line.
=== args
-e notes other
=== file notes crlf
xa aa
ya
xaa
=== file other crlf
x1
y
x2
z
=== stdin
g/x/s/a/b/
w
u
w! notes.undone
n!
g/x/
d
w
q
=== expect-file notes crlf
xb aa
ya
xba
=== expect-file notes.undone crlf
xa aa
ya
xaa
=== expect-file other crlf
x1
y
z
=== exit 0
