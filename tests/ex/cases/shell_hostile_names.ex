# File names put into commands are single shell words: "%" in a command, the default name of
# "cc" and "make %" cannot run what the name spells. A current name that begins with "!" is a
# file for read and write, never a command.
=== args
-e "a;touch pwned1"
=== file a;touch pwned1 crlf
text
=== file !touch pwned2 crlf
other
=== stdin
!echo %
set cc=cat
cc!
set make=echo
make! %
e! !touch pwned2
w
r
w
q
=== stdout contains
echo 'a;touch pwned1'
a;touch pwned1
cat 'a;touch pwned1' >errlist
echo 'a;touch pwned1' >errlist
=== expect-file pwned1 missing
=== expect-file pwned2 missing
=== expect-file !touch pwned2 crlf
other
other
