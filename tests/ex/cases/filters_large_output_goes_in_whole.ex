# Command output and a file past the old store's size (2.7 MB, 2.4 MB) go in whole, at the
# place they were asked for; a refusal by a full temporary folder is in
# tests/files/full_temp_folder_test.py.
=== file small.txt
a
b
c
=== args
-e small.txt
=== stdin
1r !yes 'a line of output from the command' | head -n 80000
$=
2p
80001p
80002p
q!
=== stdin
!yes 'another line of text for the file' | head -n 70000 > big.txt
1r big.txt
$=
70001p
70002p
q!
=== stdin
2,3!cat big.txt
$=
1p
70001p
q!
=== stdout
"small.txt"  3 lines, 6 chars
80000 lines read from filter
a line of output from the command
80003
a line of output from the command
a line of output from the command
b
"small.txt"  3 lines, 6 chars
another line of text for the file
70003
another line of text for the file
b
"small.txt"  3 lines, 6 chars
2 lines out, 70000 lines back
another line of text for the file
70001
a
another line of text for the file
=== expect-file small.txt unchanged
