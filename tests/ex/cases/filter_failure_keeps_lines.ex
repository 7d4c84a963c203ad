# A filter that exits with a non-zero status and prints nothing keeps the lines and says how it
# ended; one that fails after printing something gives its output as usual. A filter whose
# output the text store refuses shows only the refusal, no count of lines written. (The "!"
# after the failures warns of nothing: they left the text as it was.) The refusal ends the
# script with status 1.
=== args
-e notes
=== file notes crlf
b
a
c
=== stdin
%!sort --no-such-option
1,2!exit 3
1,2!tamzo-no-such-filter-program
r !false
w
!yes 'a line of thirty-three characters' | head -n 40000 > big.txt
3!echo last; exit 1
w failed-but-printed
e! big.txt
%!cat
$=
q!
=== stdout escapes
"notes"  3 lines, 9 chars
"sort --no-such-option" failed with exit status 2
"exit 3" failed with exit status 3
Can't run "tamzo-no-such-filter-program" (exit status 127)
"false" failed with exit status 1
Wrote "notes"  3 lines, 9 characters
last
Wrote "failed-but-printed"  3 lines, 12 characters
"big.txt"  40000 lines, 1360000 chars
a line of thirty-three characters
Text is too large: change refused
\x07a line of thirty-three characters
=== expect-file notes unchanged
=== expect-file failed-but-printed crlf
b
a
last
=== exit 1
