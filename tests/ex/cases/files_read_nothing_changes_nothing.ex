# Reading an empty file adds no line and changes nothing: a new text stays empty and is written
# as nothing (not as one line end), and a loaded text stays unmodified, so q quits.
=== args
-e new
=== file empty
=== file one crlf
a
=== stdin
r empty
w
q
=== stdin
e one
r empty
q
=== stdout contains
"new" [NEW FILE]  0 lines, 0 chars
Wrote "new"  0 lines, 0 characters
"one"  1 line, 3 chars
=== expect-file new noeol
=== expect-file one unchanged
