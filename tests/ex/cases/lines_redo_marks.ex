# A mark set after an undo on a line that the redo takes away is unset by the redo; one on a
# line the redo keeps moves with it; the cursor goes where the redone change began.
=== args
-e notes
=== file notes
one
two
three
=== stdin
set noap
1d
u
1k c
3k d
redo
'dp
'cp
p
q!
=== stdout
"notes"  3 lines, 14 chars
three
mark 'c is unset
two
