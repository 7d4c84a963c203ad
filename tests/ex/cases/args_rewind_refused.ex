# ":rew" and ":prev" name themselves when they refuse.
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
prev
rew!
p
q!
=== stdout contains
Use :rewind! to abort changes, or w to save changes
Use :previous! to abort changes, or w to save changes
"one"  1 line, 7 chars
first
