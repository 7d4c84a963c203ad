# ":e #" goes back to the file edited before, at the line where the cursor stood. A refused
# ":e" is a failure, which ends the script (status 1); what it does to the alternate name is
# seen with typed keys (the end-to-end test of failures).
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
q
=== stdin
1d
e second
w
=== stdout contains
"second"  2 lines, 8 chars
3
Use edit! to abort changes, or w to save changes
=== expect-file first unchanged
=== exit 0 1
