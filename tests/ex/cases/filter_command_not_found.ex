# A filter command that the shell cannot run at all keeps the lines it was given, instead of
# replacing them by its empty output (seen with typed keys: the end-to-end test of failures).
# That is a failure, which ends the script (status 1).
=== args
-e f
=== file f crlf
one
two
three
=== stdin
1,2!tamzo-no-such-filter-program
w
q
=== stdout contains
Can't run "tamzo-no-such-filter-program"
=== stderr contains
line 1: Can't run "tamzo-no-such-filter-program" (exit status 127)
=== expect-file f unchanged
=== exit 1
