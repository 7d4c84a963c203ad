# ":rew" and ":prev" name themselves when they refuse; ":rew!" gives the changes up.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== stdin
n
1d
rew
=== stdin
n
1d
prev
=== stdin
n
1d
rew!
p
q!
=== stdout contains
Use :rewind! to abort changes, or w to save changes
Use :previous! to abort changes, or w to save changes
"one"  1 line, 7 chars
first
=== exit 1 1 0
