# A filter that exits with a non-zero status and prints nothing keeps the lines and says how it
# ended; one that fails after printing something gives its output as usual. (A filter whose
# output a full temporary folder refuses shows only the refusal, no count of lines written: in
# tests/files/full_temp_folder_test.py.) Each failure ends its script (status 1); that the text stays as it was is seen with typed keys (the
# end-to-end test of failures).
=== args
-e notes
=== file notes crlf
b
a
c
=== stdin
%!sort --no-such-option
=== stdin
1,2!exit 3
=== stdin
1,2!tamzo-no-such-filter-program
=== stdin
r !false
=== stdin
3!echo last; exit 1
w failed-but-printed
q!
=== stdout
"notes"  3 lines, 9 chars
"sort --no-such-option" failed with exit status 2
"notes"  3 lines, 9 chars
"exit 3" failed with exit status 3
"notes"  3 lines, 9 chars
Can't run "tamzo-no-such-filter-program" (exit status 127)
"notes"  3 lines, 9 chars
"false" failed with exit status 1
"notes"  3 lines, 9 chars
last
Wrote "failed-but-printed"  3 lines, 12 characters
=== expect-file notes unchanged
=== expect-file failed-but-printed crlf
b
a
last
=== exit 1 1 1 1 0
