# The text is marked while it differs from what was last written to its file: undo after a
# write marks it again and redo (with one undo level, the undo of the undo) clears the mark; writing a copy to another name leaves the
# mark, so "q" still refuses to lose the change.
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
q
u
q
=== stdout
"notes"  3 lines, 9 chars
b
Wrote "notes"  2 lines, 6 characters
a
Use q! to abort changes, or wq to save changes
b
=== expect-file notes crlf
b
c
=== exit 0
