# The text is modified while it differs from what was last written: undoing back to the written
# text lets "q" leave, redoing past it makes "q" refuse again. A refused "q" ends its script
# (status 1); each run loads what the first one wrote.
=== args
-e notes
=== file notes
a
b
c
d
=== stdin
1d
w
1d
1d
q
=== stdin
1d
1d
u
q
=== stdin
1d
1d
u
u
redo
q
=== stdin
1d
1d
u
u
q
=== stdout contains
Use q! to abort changes, or wq to save changes
Use q! to abort changes, or wq to save changes
Use q! to abort changes, or wq to save changes
=== expect-file notes
b
c
d
=== exit 1 1 1 0
