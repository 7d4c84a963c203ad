# Command output or a file that does not fit the text store is refused whole: the text keeps
# exactly its lines, with nothing of the output cut in somewhere.
=== file small.txt
a
b
c
=== args
-e small.txt
=== stdin
r !yes 'a line of output from the command' | head -n 80000
$=
!yes 'another line of text for the file' | head -n 70000 > big.txt
r big.txt
$=
%!cat big.txt
$=
1,$p
q!
=== stdout
"small.txt"  3 lines, 6 chars
Text is too large: change refused
b
3
Warning: "small.txt" has been modified but not yet saved
Text is too large: change refused
b
3
Warning: "small.txt" has been modified but not yet saved
Text is too large: change refused
a
3
a
b
c
