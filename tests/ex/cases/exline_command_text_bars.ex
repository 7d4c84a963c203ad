# Commands of a sourced file are cut at "|"; control-V before "|" keeps the bar.
=== args
-e notes
=== file notes crlf
one
two
three
four
=== file cmds escapes
1d|1d
w out\x16|name
=== stdin
so cmds
q!
=== expect-file out|name crlf
three
four
=== exit 0
