# A text holding a Ctrl-Z, written with CR LF line ends, loads back as it was: the Ctrl-Z is
# text anywhere but as the file's last byte, and the file still reads as CR LF.
=== file f escapes
a
\x1a
b
=== args
-e f
=== stdin
set tx
w
e!
1s/$/X/
w! g
q!
=== stdout
"f"  3 lines, 6 chars
Wrote "f"  3 lines, 9 characters
"f"  3 lines, 9 chars
aX
Wrote "g"  3 lines, 10 characters
=== expect-file f crlf escapes
a
\x1a
b
=== expect-file g crlf escapes
aX
\x1a
b
