# "+" alone means "$": the last line.
=== args
-e + notes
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
beta
=== exit 0
