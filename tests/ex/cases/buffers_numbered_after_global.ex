# A global delete cuts each line into the numbered buffers in turn: the last line deleted is
# in 1, the one before in 2, and so on up to 9. Undo takes the whole global back in one step.
=== args
-e notes
=== file notes crlf
x1
keep
x2
x3
x4
x5
x6
x7
x8
x9
x10
=== stdin
g/x/d
u
w! other
g/x/d
$pu 1
$pu 2
$pu 9
w
q
=== expect-file notes crlf
keep
x10
x9
x2
=== expect-file other crlf
x1
keep
x2
x3
x4
x5
x6
x7
x8
x9
x10
=== exit 0
