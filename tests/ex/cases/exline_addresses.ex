# ";" moves the starting point without making a range; "," makes a range; patterns search.
=== args
-e notes
=== file notes crlf
one
two
three
four
five
six
seven
=== stdin
1;+2d
3,1d
'bd
1
/five/d
$-1,$d
w
q
=== stdout contains
first address exceeds the second
mark 'b is unset
=== expect-file notes crlf
one
two
four
=== exit 0
