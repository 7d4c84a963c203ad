# ":tag" remembers where each jump started; ":pop" goes back there, across files, at the line
# and column it left, and with nothing left to go back to it says so (a failure: the script
# ends). A text with changes is not left without "!". A tag whose address no longer finds its
# line is a failure too, after the jump to its file.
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
ta three
.=
pop
.=
pop
.=
pop
q!
=== stdin
ta four
s/^/X/
pop
q!
=== stdin
ta four
s/^/X/
pop!
.=
f
ta two
q!
=== stdout
"a.c"  3 lines, 20 chars
a two
a TWO
Wrote "a.c"  3 lines, 20 characters
"b.c"  4 lines, 27 chars
b four
4
b three
3
b four
4
"a.c"  3 lines, 20 chars
a TWO
2
Tag stack is empty
"a.c"  3 lines, 20 chars
"b.c"  4 lines, 27 chars
b four
Xb four
Use :pop! to abort changes, or :w to save changes
"a.c"  3 lines, 20 chars
"b.c"  4 lines, 27 chars
b four
Xb four
"a.c"  3 lines, 20 chars
a one
1
"a.c"  3 lines,  line 1 [33%]
Not found
Tag's address is out of date
=== stderr
line 12: Tag stack is empty
line 3: Use :pop! to abort changes, or :w to save changes
line 6: Not found
=== exit 1 1 1
