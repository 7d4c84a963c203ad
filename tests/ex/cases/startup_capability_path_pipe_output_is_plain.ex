# On the capability path too, output that goes to a pipe is plain lines: no cursor moves or
# colours when the editor ends.
=== env
TERM=ansi
=== file f.txt
a
b
=== args
-e f.txt
=== stdin
1,$p
q
=== stdout
"f.txt"  2 lines, 4 chars
a
b
