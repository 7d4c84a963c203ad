# EXINIT: newline and "|" separate commands; control-V "|" is a literal bar.
=== env escapes
EXINIT=set sw=3|set ts=5\nset report=7|set sections=a\x16|b
=== args
-e
=== stdin
set
set
set
set
q
=== stdout contains
report=7
shiftwidth=3
tabstop=5
sections="a|b"
=== exit 0
