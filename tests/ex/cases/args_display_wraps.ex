# ":args" breaks the line before a name that would reach the screen width less 4 (80 - 4):
# the third name of 30 characters starts a new line.
=== args
-e aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb cccccccccccccccccccccccccccccc
=== stdin
args
q!
=== stdout contains
[aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa] bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
cccccccccccccccccccccccccccccc
