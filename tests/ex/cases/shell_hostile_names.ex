# File names put into commands are single shell words: "%" in a command and in "make" cannot
# run what the name spells. A current name that begins with "!" is a file for read and write,
# never a command. (A build without errors says so, without the bell.)
=== args
-e "x;date>pwned1"
=== file x;date>pwned1 crlf
text
=== file !date>pwned2 crlf
other
=== stdin
!echo %
e! !date>pwned2
w
r %
w
e #
set make=echo
make %
q
=== stdout contains
echo 'x;date>pwned1'
x;date>pwned1
echo 'x;date>pwned1'
x;date>pwned1
No errors
=== expect-file pwned1 missing
=== expect-file pwned2 missing
=== expect-file !date>pwned2 crlf
other
other
=== expect-file errlist
x;date>pwned1
=== exit 0
