# A filter that prints nothing removes the lines: they went to the cut buffer, so "put" brings
# them back. No filter ("so") or capture ("si") file is left in the temporary folder.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
2,3!true
w fewer
pu
w back
!ls -a "$TMPDIR" | grep -c '^s[io]'
q!
=== stdout contains
0
=== expect-file fewer crlf
one
=== expect-file back crlf
one
two
three
