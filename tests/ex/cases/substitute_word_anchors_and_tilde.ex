# Word anchors look at the whole line on the later matches of the "g" flag; "~" is the same
# text for every match of one command; a line replaced by what it was is not a change, nor is
# a declined confirmation, so "q" quits; "p" with autoprint prints the line once.
=== args
-e notes
=== file notes crlf
aaa
ab cd
 ab
b
aaa
x
=== stdin
1s/\<a/X/g
2s/\<[a-z]/\u&/g
3s/\>/X/g
4s/b/Q/
5s/a/<~>/g
6s/x/x/
w
2s/A/Z/p
w
1s/X/Y/c
nq
=== stdout
"notes"  6 lines, 28 chars
Xaa
Ab Cd
 abX
Q
<Q><Q><Q>
x
Wrote "notes"  6 lines, 35 characters
Zb Cd
Wrote "notes"  6 lines, 35 characters
Xaa
Substitution failed
=== expect-file notes crlf
Xaa
Zb Cd
 abX
Q
<Q><Q><Q>
x
=== exit 0
