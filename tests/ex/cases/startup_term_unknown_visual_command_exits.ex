# An ex script on an undescribed terminal that asks for visual mode ends there with status 3;
# the commands before it ran.
=== env
TERM=no-such-terminal
=== file f.txt crlf
a
=== args
-e f.txt
=== stdin
1p
vis
q
=== stdout
"f.txt"  1 line, 3 chars
a
=== stderr
Unrecognized TERM type
=== exit 3
