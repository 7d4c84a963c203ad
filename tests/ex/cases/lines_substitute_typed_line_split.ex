# A carriage return typed after control-V goes into the command line, so a replacement can
# split the line.
=== args
-e f
=== file f crlf
abc
=== stdin escapes
1s/b/\x16\rX/
w
q
=== expect-file f crlf
a
Xc
