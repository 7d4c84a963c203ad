# A command file that sources itself stops at the nesting limit with a message instead of
# running until the stack is gone; the commands after the runaway source still run and the
# text is kept.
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
columns=80   lines=25   pcbios  shiftwidth=3    term="pcbios"  
Wrote "notes"  1 lines, 5 characters
=== expect-file notes crlf
two
