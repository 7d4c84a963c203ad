# A filter command that the shell cannot run at all keeps the lines it was given, instead of
# replacing them by its empty output.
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
=== expect-file f crlf
one
two
three
