# A mark follows the line it was set on through undo and redo: after "3d" and "u", 'a names
# the line it was set on, not the one that now has its old number; a mark unset by a change is
# not set again by its undo (asking for it is a failure, which ends the script). After an undo
# the cursor is where the undone change began.
=== args
-e notes
=== file notes
one
two
three
four
five
=== stdin
set noap
5k a
2k b
3d
'ap
u
'ap
redo
'ap
u
1d
u
2d
u
p
'ap
'bp
q!
=== stdout
"notes"  5 lines, 24 chars
five
five
five
one
five
mark 'b is unset
=== stderr
line 17: mark 'b is unset
=== exit 1
