# undo goes back one change group each time, redo forward again; redo with nothing undone is
# refused, which ends the script (nothing after it runs).
=== args
-e notes
=== file notes
a
b
c
d
e
=== stdin
1d
$d
1s/b/B/
u
u
w! one
redo
w! two
redo
w! three
redo
w! never
=== stdout contains
Already at newest change
=== expect-file one
b
c
d
e
=== expect-file two
b
c
d
=== expect-file three
B
c
d
=== expect-file never missing
=== expect-file notes unchanged
=== exit 1
