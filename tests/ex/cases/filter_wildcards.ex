# File names with "*" or "?" are expanded by the wildcard helper, on the command line and in
# EX_FILES commands; a name spelling shell syntax is only ever a name; a pattern that matches
# nothing stays as typed; a "!" command gets no expansion.
=== args
-e "*.txt"
=== file a.txt crlf
in a
=== file b.txt crlf
in b
=== file $(date>pwned).c crlf
odd
=== stdin
args
args ?.txt *.c
args
e! b.t?t
f
args nothing*.here
args
!echo *.q
q
=== stdout contains
[a.txt] b.txt
3 files to edit
a.txt b.txt $(date>pwned).c
"b.txt"
nothing*.here
*.q
=== expect-file pwned missing
