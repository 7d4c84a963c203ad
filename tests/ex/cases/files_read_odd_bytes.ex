# A read file whose last line lacks a line end, that holds NUL bytes and a Ctrl-Z: the last
# line comes in whole, NULs become 0x80, each with its message. A Ctrl-Z before the last byte of
# a file of CR LF line ends is text like any other byte; one that is the last byte ends the text.
=== args
-e notes
=== file notes crlf
one
=== file tail escapes noeol
a\x00b\r\nlast
=== file stop escapes noeol
kept\r\ngone\x1amore
=== file end escapes noeol
\x1a\r\nend\r\n\x1a
=== stdin
r tail
r stop
$r end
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
gone\x1amore\r
\x1a\r
end\r
