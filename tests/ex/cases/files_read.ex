# read: after the addressed line, "0r" before line 1; CR LF ends become line ends; an empty
# file inserts nothing; in ex mode the cursor goes to the last line read.
=== args
-e notes
=== file notes crlf
one
two
=== file part crlf
alpha
beta
=== file empty
=== stdin
1r part
=
0r part
=
$r empty
=
w
q
=== stdout contains
3
2
2
=== expect-file notes crlf
alpha
beta
one
alpha
beta
two
