# ";" moves the starting point without making a range; "," makes a range; patterns search. A bad
# address is a failure, which ends the script (status 1).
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
=== stdin
'bd
=== stdin
1;+2d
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
=== exit 1 1 0
