# "errlist" walks the compiler messages: lines that are no error message (a word "Error", a
# file that does not exist, no line number) are passed over; each error moves to its line and
# shows the message; lines inserted above a later error of the same file are allowed for; at
# the end: "No more errors" (the bell that follows drops the rest of the input).
=== args
-e foo.c
=== file foo.c crlf
l1
l2
l3
l4
l5
l6
l7
l8
l9
l10
l11
l12
=== file errlist
compiling...
Error 3
missing.c(4) : error C1: no such file
foo.c(2) : error C2065: 'x' : undeclared identifier
foo.c 7: missing semicolon
foo.c:9:3: warning: unused variable
foo.c(10) : fatal error C1004: unexpected end of file
=== stdin
er
.=
er
1co0
er
.=
2,4d
er
er
=== stdout contains
"foo.c"  12 lines, 51 chars
line 2: 'x' : undeclared identifier
2
line 7: missing semicolon
line 9(+1): warning: unused variable
10
line 10(-2): unexpected end of file
No more errors
=== exit 1
