# An error list that is a named pipe is refused by its status, and the bell that follows ends the
# script: the commands after it do not run.
=== args
-e notes
=== file notes crlf
one
=== fifo errs
=== stdin
er errs
1d
w
q
=== stdout contains
"errs" is not a regular file
=== expect-file notes unchanged
=== exit 1
