# "-c" with the command glued to the flag or in the next argument.
=== args
-e -c2d notes
=== file notes crlf
alpha
beta
gamma
=== stdin
w
q
=== expect-file notes crlf
alpha
gamma
=== exit 0
