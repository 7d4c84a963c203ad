# Command output or a file that does not fit the text store is refused whole: the text keeps
# exactly its lines, with nothing of the output cut in somewhere (seen with typed keys: the
# end-to-end test of failures), and the cursor stays where it was (the line printed is the
# first). The refusal ends a script (status 1).
=== file small.txt
a
b
c
=== args
-e small.txt
=== stdin
r !yes 'a line of output from the command' | head -n 80000
=== stdin
!yes 'another line of text for the file' | head -n 70000 > big.txt
r big.txt
=== stdin
%!cat big.txt
=== stdout
"small.txt"  3 lines, 6 chars
Text is too large: change refused
a
"small.txt"  3 lines, 6 chars
Text is too large: change refused
a
"small.txt"  3 lines, 6 chars
Text is too large: change refused
a
=== stderr
line 1: Text is too large: change refused
line 2: Text is too large: change refused
line 1: Text is too large: change refused
=== expect-file small.txt unchanged
=== exit 1
