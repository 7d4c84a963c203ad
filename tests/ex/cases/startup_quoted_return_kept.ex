# A carriage return quoted by a Ctrl-V at the end of a line is part of the command in every
# file of commands, whichever line end follows: the start-up file and a sourced file (LF or
# CR LF) and the script itself. An unquoted carriage return before a line feed is the line end.
=== file tamzo.rc escapes
map a :w\x16\r
set sw=3\r
=== file cmds escapes
map b :n\x16\r\r
map c \x16\x16\r
=== file notes
one
=== args
-e notes
=== stdin escapes
so cmds
map d :e\x16\r
map e :q\x16\r\r
set ts=5\r
map
set sw? ts?
q
=== stdout contains
        a        :w^M
        b        :n^M
        c        ^V
        d        :e^M
        e        :q^M
shiftwidth=3
tabstop=5
