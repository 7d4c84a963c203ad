# A mark set after an undo on a line that the redo takes away is unset by the redo; one on a
# line the redo keeps moves with it; the cursor goes where the redone change began. Asking for
# the unset mark is a failure, which ends its script (status 1).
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
p
'cp
q!
=== stdout
"notes"  3 lines, 14 chars
three
two
mark 'c is unset
=== stderr
line 9: mark 'c is unset
=== exit 1
