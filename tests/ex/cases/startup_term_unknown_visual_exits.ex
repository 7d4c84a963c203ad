# Visual mode needs a terminal description, whether it is asked for at start-up or by a
# command of an ex script: "Unrecognized TERM type" and exit status 3, no temporary file left.
=== env
TERM=dumb
=== file f.txt crlf
a
=== args
f.txt
=== stdin
ZZ
=== stderr
Unrecognized TERM type
=== expect-file f.txt crlf
a
=== exit 3
