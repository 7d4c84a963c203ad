# ":3,5d x" puts lines into buffer x, ":d X" appends to it, ":pu x" pastes both; yank keeps
# the text; ":0pu" pastes before line 1.
=== args
-e notes
=== file notes crlf
1
2
3
4
5
6
7
=== stdin
3,5d x
$d X
y "a
0pu x
$pu a
w
q
=== expect-file notes crlf
3
4
5
7
1
2
6
1
