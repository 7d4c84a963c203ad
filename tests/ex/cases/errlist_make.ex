# "er NAME" reads another list and loads the file an error names; ":make" runs the `make`
# option's program and the (empty) argument, so a blank ends the command line shown; its output
# (an empty line) shows and goes to the error list, where a build without errors says so
# without the bell, and the script goes on.
=== args
-e foo.c
=== file foo.c crlf
one
=== file other.c crlf
o1
o2
o3
=== file mine.list
other.c(3) : warning C4101: odd
=== stdin
er mine.list
.=
set make=echo
make
q
=== stdout contains
"other.c"  3 lines, 12 chars
line 3: odd
3
echo 

No errors
=== expect-file errlist

=== exit 0
