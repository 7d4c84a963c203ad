# A tags file's address is only ever an address: what follows it is not run as a command,
# whether an ex command or a shell command.
=== args
-e start
=== file start crlf
s
=== file tags
del	prog.c	2d
sh	prog.c	!date >pwned
bar	prog.c	2|!date >pwned
=== file prog.c crlf
one
two
three
=== stdin
ta del
.=
ta sh
.=
ta bar
.=
w out
q
=== stdout
"start"  1 line, 3 chars
"prog.c"  3 lines, 17 chars
two
2
one
1
two
2
Wrote "out"  3 lines, 17 characters
=== expect-file pwned missing
=== expect-file out crlf
one
two
three
