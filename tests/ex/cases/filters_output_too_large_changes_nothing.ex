# Command output that does not fit the text store is refused whole: nothing of it is cut in
# somewhere (the text after "r", "r !" and "!" refused is checked in the unit tests). The
# refusal ends the script with status 1: nothing after it runs, and the text's file is not
# touched; the line printed is the current line, which stays where it was (the first).
=== file small.txt
a
b
c
=== args
-e small.txt
=== stdin
r !yes 'a line of output from the command' | head -n 80000
$=
q!
=== stdout escapes
"small.txt"  3 lines, 6 chars
Text is too large: change refused
\x07a
=== expect-file small.txt unchanged
=== exit 1
