# undo with nothing changed is reported and refused, which ends the script: nothing after it
# runs (lines_undo_levels.ex has the delete and its undo).
=== args
-e notes
=== file notes crlf
a
b
=== stdin
u
1d
u
w
q
=== stdout contains
You haven't modified this file yet.
=== expect-file notes crlf
a
b
=== exit 1
