# ":cc" without an argument compiles the current file, its name quoted as one shell word; the
# error reported about another file loads that file at the line. The compiler's output shows as
# it comes (here the file, with its CR LF line ends).
=== args
-e "x.c;date>pwned"
=== file x.c;date>pwned crlf
err.c 2: oops
=== file err.c crlf
first
second
third
=== stdin
set cc=cat
cc
.=
q
=== stdout escapes
"x.c;date>pwned"  1 line, 15 chars
cat 'x.c;date>pwned'
err.c 2: oops\r
"err.c"  3 lines, 22 chars
line 2: oops
second
2
=== expect-file pwned missing
