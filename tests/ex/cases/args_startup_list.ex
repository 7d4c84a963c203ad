# The names of the command line form the argument list: the first is loaded, ":n" and ":prev"
# walk it, and ":args" marks the current one.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== stdin
args
n
args
prev
p
q!
=== stdout contains
2 files to edit
"one"  1 line, 7 chars
[one] two
"two"  1 line, 8 chars
one [two]
"one"  1 line, 7 chars
first
