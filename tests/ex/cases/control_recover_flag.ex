# "-r" points to the recovery program and ends at once with status 0.
=== args
-r notes
=== file notes crlf
alpha
=== stdin
1d
w
=== stdout
Use the `tmzrec` program to recover lost files
=== expect-file notes crlf
alpha
=== exit 0
