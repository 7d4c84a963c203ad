# ":args a b c" replaces the list; ":n" takes its first name; ":N" on the first reports; ":args"
# shows the list with the current name in brackets; ":rew" goes back to the first.
=== args
-e start
=== file start crlf
s
=== file a crlf
in a
=== file b crlf
in b
=== file c crlf
in c
=== stdin
args a b c
n
N
n
args
n
n
rew
p
q
q
=== stdout contains
3 files to edit
"a"  1 line, 6 chars
No more files to edit
"b"  1 line, 6 chars
a [b] c
"c"  1 line, 6 chars
No more files to edit
"a"  1 line, 6 chars
in a
