# A script with CR LF line ends on standard input: the CR before each LF is part of the line
# end, for commands as for the lines that "a" adds.
=== args
-e notes
=== file notes crlf
a
b
=== stdin escapes noeol
1a\r\nnew1\r\nnew2\r\n.\r\n$s/b/B/\r\nw\r\nq\r\n
=== expect-file notes crlf
a
new1
new2
B
=== exit 0
