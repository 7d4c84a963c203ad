# The editor's own writes of its file are no change by another program: after a part written
# over it (with !) and after the text added to its end, a plain `w` writes.
=== args
-e notes
=== file notes
one
two
=== stdin
1w! notes
w
w >> notes
w
q
=== stdout contains
Wrote "notes"  2 lines, 8 characters
Wrote "notes"  2 lines, 8 characters
Wrote "notes"  2 lines, 8 characters
=== expect-file notes
one
two
=== exit 0
