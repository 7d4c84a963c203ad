# A new file takes the line ends the start-up file chose, also after a text of other line ends
# was edited; a file with line ends of its own keeps them whatever the start-up file said.
=== file tamzo.rc
set tx
=== file lf.txt
one
two
=== args
-e new.txt
=== stdin
a
x
.
w
e lf.txt
1s/one/ONE/
w
e other.txt
a
y
.
w
q
=== stdout contains
"new.txt" [NEW FILE]  0 lines, 0 chars
Wrote "new.txt"  1 lines, 3 characters
"lf.txt"  2 lines, 8 chars
Wrote "lf.txt"  2 lines, 8 characters
Wrote "other.txt"  1 lines, 3 characters
=== expect-file new.txt crlf
x
=== expect-file lf.txt
ONE
two
=== expect-file other.txt crlf
y
