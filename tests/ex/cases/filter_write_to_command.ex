# ":w !cmd" sends the lines to the command and shows its output; the text and the file stay as
# they were; with `report` reached the count of lines sent is shown.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
w !tr a-z A-Z
2,3w !wc -l
set report=2
2,3w !cat >sent
q
=== stdout
"notes"  3 lines, 17 chars
ONE
TWO
THREE
2
2 lines written to filter
=== expect-file notes crlf
one
two
three
=== expect-file sent
two
three
