# A read file whose last line lacks a line end, that holds NUL bytes and a Ctrl-Z: the last
# line comes in whole, NULs become 0x80, the Ctrl-Z ends the file
# (what comes before it is a last line without line end), each with its message.
=== args
-e notes
=== file notes crlf
one
=== file tail escapes noeol
a\x00b\r\nlast
=== file stop escapes
kept\r\ngone\x1amore
=== stdin
r tail
r stop
w
q
=== stdout contains
Last line had no newline
NULs were converted to 0x80
Last line had no newline
=== expect-file notes escapes
one\r
a\x80b\r
last\r
kept\r
gone\r
