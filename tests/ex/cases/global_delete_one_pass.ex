# A global whose command is a plain delete is done in one pass over the blocks; it must leave
# what deleting the lines one command at a time (".d") leaves: the text, the cursor, the marks
# (moved, or unset with their line), the numbered buffers (older ones pushed down), undo, and a
# text emptied to its one empty line. "one" and "three" take the one pass, "two" and "four" the
# command-per-line walk; the output and the files of each pair must agree. The unset mark is a
# failure, which ends a script (status 1): the runs after it go on from there.
=== args
-e one two three four
=== file one
a1
x1
k2
x2
x3
k3
x4
=== file two
a1
x1
k2
x2
x3
k3
x4
=== file three
x
x
=== file four
x
x
=== stdin
set ul=1
1d
5k a
$k b
g/x/d
.=
'a=
'b=
=== stdin
set ul=1
1d
5k a
$k b
g/x/d
$pu 5
$pu 4
$pu 1
u
w! one_undo
u
w
n
1d
5k a
$k b
g/x/.d
.=
'a=
'b=
=== stdin
set ul=1
n
1d
5k a
$k b
g/x/.d
$pu 5
$pu 4
$pu 1
u
w! two_undo
u
w
n
g/x/d
.=
w
n
g/x/.d
.=
w
q
=== stdout
4 files to edit
"one"  7 lines, 21 chars
x1
k3
2
2
mark 'b is unset
4 files to edit
"one"  7 lines, 21 chars
x1
k3
a1
x1
x4
x1
Wrote "one_undo"  4 lines, 12 characters
x1
Wrote "one"  5 lines, 15 characters
"two"  7 lines, 21 chars
a1
x1
k3
2
2
mark 'b is unset
4 files to edit
"one"  5 lines, 15 chars
"two"  7 lines, 21 chars
x1
k3
a1
x1
x4
x1
Wrote "two_undo"  4 lines, 12 characters
x1
Wrote "two"  5 lines, 15 characters
"three"  2 lines, 4 chars
x

1
Wrote "three"  1 lines, 1 characters
"four"  2 lines, 4 chars

1
Wrote "four"  1 lines, 1 characters
=== expect-file one
k2
k3
a1
x1
x4
=== expect-file two
k2
k3
a1
x1
x4
=== expect-file one_undo
k2
k3
a1
x1
=== expect-file two_undo
k2
k3
a1
x1
=== expect-file three

=== expect-file four

=== exit 1 1 0
