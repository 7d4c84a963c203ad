# A command file that sources itself stops at the nesting limit with a message instead of
# running until the stack is gone. That is a failure, which ends the script (status 1); the
# file is kept as it was.
=== args
-e notes
=== file notes crlf
one
=== file loop
set sw=3
so loop
=== stdin
1s/one/two/
so loop
set
w
q
=== stdout
"notes"  1 line, 5 chars
two
Command files nested more than 50 deep: "loop" not run
=== stderr
line 2: Command files nested more than 50 deep: "loop" not run
=== expect-file notes unchanged
=== exit 1
