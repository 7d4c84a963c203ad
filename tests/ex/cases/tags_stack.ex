# ":tag" remembers where each jump started; ":pop" goes back there, across files, at the line
# and column it left. A text with changes is not left without "!". With nothing left to go back
# to, ":pop" says so. (The tag "two" no longer finds its line: the jump still counts.)
=== args
-e a.c
=== file a.c
a one
a two
a three
=== file b.c
b one
b two
b three
b four
=== file tags
four	b.c	4
two	a.c	/^a two/
three	b.c	/three/
=== stdin
2
s/two/TWO/
w
ta four
.=
ta two
.=
ta three
.=
pop
.=
s/^/X/
pop
.=
pop!
.=
f
pop
.=
pop
q!
=== stdout
"a.c"  3 lines, 20 chars
a two
a TWO
Wrote "a.c"  3 lines, 20 characters
"b.c"  4 lines, 27 chars
b four
4
"a.c"  3 lines, 20 chars
Not found
Tag's address is out of date
a one
1
"b.c"  4 lines, 27 chars
b three
3
"a.c"  3 lines, 20 chars
a one
1
Xa one
Use :pop! to abort changes, or :w to save changes
1
"b.c"  4 lines, 27 chars
b four
4
"b.c"  4 lines,  line 4 [100%]
"a.c"  3 lines, 20 chars
a TWO
2
Tag stack is empty
