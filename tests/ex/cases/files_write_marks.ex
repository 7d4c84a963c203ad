# The text is marked while it differs from what was last written to its file: undo after a
# write marks it again and redo (with one undo level, the undo of the undo) clears the mark;
# writing a copy to another name leaves the mark, so "q" still refuses to lose the change (a
# refusal, which ends the script: status 1).
=== args
-e notes
=== file notes crlf
a
b
c
=== stdin
set ul=1
1d
w
u
u
q
=== stdin
1d
w
u
q
=== stdout
"notes"  3 lines, 9 chars
b
Wrote "notes"  2 lines, 6 characters
a
b
"notes"  2 lines, 6 chars
c
Wrote "notes"  1 lines, 3 characters
b
Use q! to abort changes, or wq to save changes
=== expect-file notes crlf
c
=== exit 0 1
