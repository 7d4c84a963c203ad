# ":args a b c" replaces the list; ":n" takes its first name; ":N" on the first reports (and
# ends the script, status 1); ":args" shows the list with the current name in brackets; ":n"
# past the last reports; ":rew" goes back to the first.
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
=== stdin
args a b c
n
n
args
n
n
=== stdin
args a b c
n
n
n
rew
p
q!
=== stdout contains
3 files to edit
"a"  1 line, 6 chars
No more files to edit
"b"  1 line, 6 chars
a [b] c
"c"  1 line, 6 chars
No more files to edit
"c"  1 line, 6 chars
"a"  1 line, 6 chars
in a
=== exit 1 1 0
