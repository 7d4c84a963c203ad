# A terminal that nothing describes (an editor's shell buffer, a batch job) does not stop a
# script in ex mode: with standard input and output not terminals nothing is drawn.
=== env
TERM=dumb
=== file f.txt crlf
a
b
=== args
-e f.txt
=== stdin
1,$p
2s/b/c/
w
q
=== stdout
"f.txt"  2 lines, 6 chars
a
b
c
Wrote "f.txt"  2 lines, 6 characters
=== expect-file f.txt crlf
a
c
=== exit 0
