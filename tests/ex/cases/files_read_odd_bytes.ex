# A read file whose last line lacks a line end, that holds NUL bytes and a Ctrl-Z: the last
# line comes in whole, NULs become 0x80, each with its message. A Ctrl-Z before the last byte
# means the file is not one of CR LF line ends, so its bytes come in as they are, CR and Ctrl-Z
# included; the text writes them back with its own CR LF line ends.
=== args
-e notes
=== file notes crlf
one
=== file tail escapes noeol
a\x00b\r\nlast
=== file stop escapes noeol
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
kept\r\r
gone\x1amore\r
