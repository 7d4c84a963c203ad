# "c" replaces the lines by the typed ones; the old lines go to the default cut buffer.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
2,3c
new
.
w
$pu
w copy
q!
=== expect-file notes crlf
one
new
=== expect-file copy crlf
one
new
two
three
