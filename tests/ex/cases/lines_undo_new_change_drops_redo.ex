# A change after an undo drops what could have been redone.
=== args
-e notes
=== file notes
a
b
c
=== stdin
1d
1d
u
$s/c/C/
w! changed
redo
w! never
=== stdout contains
Already at newest change
=== expect-file changed
b
C
=== expect-file never missing
=== exit 1
