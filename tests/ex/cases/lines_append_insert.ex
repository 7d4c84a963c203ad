# "0a" inserts before line 1, "a" after the addressed line, "i" before it; only a line that is
# exactly "." ends the input, so ".x" and " ." are text.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
0a
top
.
2a
.x
 .
.
$i
before two
.
w
q
=== expect-file notes crlf
top
one
.x
 .
before two
two
