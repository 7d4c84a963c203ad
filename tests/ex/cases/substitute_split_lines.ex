# A carriage return in the replacement splits the line; the range end moves down with the added
# lines, so the last line of the range is still substituted.
=== args
-e notes
=== file notes crlf
a,b
c,d
e,f
=== stdin escapes
1,2s/,/\x16\r/
w
q
=== expect-file notes crlf
a
b
c
d
e,f
=== exit 0
