# ":tag main" loads the tag's file and finds its pattern with `magic` off ("*" is literal);
# a line "mainloop" does not match "main"; ":tag" repeats the previous tag; a line number
# beyond the file's end leaves the cursor on line 1 and says the address is out of date (a
# failure, which ends the script: status 1).
=== args
-e start
=== file start crlf
s
=== file tags
mainloop	loop.c	1
main	prog.c	/^main(a*b)/
far	prog.c	99
two	prog.c	2
=== file prog.c crlf
int x;
main(aab)
main(a*b)
{
}
=== stdin
set magic
ta main
.=
2
ta
.=
ta far
=== stdin
ta two
.=
q
=== stdout
"start"  1 line, 3 chars
"prog.c"  5 lines, 36 chars
main(a*b)
3
main(aab)
main(a*b)
3
Invalid line number -- must be from 1 to 5
Tag's address is out of date
int x;
"start"  1 line, 3 chars
"prog.c"  5 lines, 36 chars
main(aab)
2
=== stderr
line 7: Invalid line number -- must be from 1 to 5
=== exit 1 0
