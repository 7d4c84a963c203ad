# "make" refuses while the text is modified (a failure, which ends the script); an error in another file does not give the
# modified text up: "Use :er! ..." (and the bell, which drops the rest of the input).
=== args
-e foo.c
=== file foo.c crlf
one
=== file other.c crlf
o1
o2
=== file errlist
other.c 2: bad
=== stdin
s/one/two/
make
=== stdin
s/one/two/
er
=== stdout contains
"foo.c" not saved yet
Use :er! to abort changes, or :w to save changes
=== expect-file errlist
other.c 2: bad
=== exit 1
