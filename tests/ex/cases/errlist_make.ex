# "er NAME" reads another list and loads the file an error names; ":make" runs the `make`
# option's program, the (empty) argument and ">errlist 2>&1", so two blanks stand between them.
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
=== stdout contains
"other.c"  3 lines, 12 chars
line 3: odd
3
echo  >errlist 2>&1
No more errors
=== expect-file errlist

=== exit 1
