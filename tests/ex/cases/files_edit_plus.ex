# "+cmd" before the name runs the command after loading; "+" alone goes to the last line;
# ":e +" with no name loads the current file again.
=== args
-e first
=== file first crlf
f1
f2
f3
=== file second crlf
s1
s2
s3
s4
=== stdin
e +2 second
=
e +
=
e! +1 first
=
q
=== stdout contains
"second"  4 lines, 16 chars
2
"second"  4 lines, 16 chars
4
"first"  3 lines, 12 chars
1
