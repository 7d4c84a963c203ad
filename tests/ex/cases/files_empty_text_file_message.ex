# ":f" on an empty text says 0 lines, as its load did, not the one empty line that stands for
# it.
=== args
-e new
=== stdin
f
q
=== stdout
"new" [NEW FILE]  0 lines, 0 chars
"new"  0 lines,  line 0 [0%]
