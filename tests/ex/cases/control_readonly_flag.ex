# "-R" makes the file read-only: a plain write is refused and the file stays as it was.
=== args
-e -R notes
=== file notes crlf
alpha
beta
=== stdin
1d
w
q!
=== expect-file notes crlf
alpha
beta
=== exit 0
