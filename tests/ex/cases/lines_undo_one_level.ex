# With undolevels=1 undo toggles: a second undo undoes the undo, and only the last change can be
# undone.
=== args
-e notes
=== file notes
a
b
c
=== stdin
set ul=1
1d
1d
u
w! once
u
w! twice
u
w! thrice
q!
=== expect-file once
b
c
=== expect-file twice
c
=== expect-file thrice
b
c
