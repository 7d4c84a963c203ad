# ":e #" goes back to the file edited before, at the line where the cursor stood; a refused
# ":e" makes the name the alternate file, so after ":w" the command ":e #" loads it at line 1.
=== args
-e first
=== file first crlf
f1
f2
f3
=== file second crlf
s1
s2
=== stdin
3
e second
e #
=
1d
e second
w
e #
=
p
q
=== stdout contains
"second"  2 lines, 8 chars
3
Use edit! to abort changes, or w to save changes
"second"  2 lines, 8 chars
1
s1
=== expect-file first crlf
f2
f3
