# "+2" after the flags runs on the first file of the list; the list is set from the names.
=== args
-e +2 one two
=== file one crlf
a
b
c
=== file two crlf
z
=== stdin
=
n
p
q
=== stdout contains
2 files to edit
"one"  3 lines, 9 chars
2
"two"  1 line, 3 chars
z
