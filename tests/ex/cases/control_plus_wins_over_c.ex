# "-c" gives the initial command, but a "+" argument after the flags replaces it.
=== args
-e -c 1 +2 notes
=== file notes crlf
alpha
beta
gamma
=== stdin
d
w
q
=== expect-file notes crlf
alpha
gamma
=== exit 0
