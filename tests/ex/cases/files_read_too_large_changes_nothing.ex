# A file that does not fit the text store is refused whole by "r": the refusal ends the script
# with status 1, nothing after it runs and the text's file is not touched.
=== file small.txt
a
b
c
=== args
-e small.txt
=== stdin
!yes 'another line of text for the file' | head -n 70000 > big.txt
r big.txt
w
q!
=== stdout escapes
"small.txt"  3 lines, 6 chars
Text is too large: change refused
\x07a
=== expect-file small.txt unchanged
=== exit 1
