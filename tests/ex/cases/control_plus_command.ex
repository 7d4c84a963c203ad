# "+3" runs after the first file is loaded: the cursor is on line 3 when the script starts.
=== args
-e +3 notes
=== file notes crlf
alpha
beta
gamma
delta
=== stdin
d
w
q
=== expect-file notes crlf
alpha
beta
delta
=== exit 0
