# @ runs a named cut buffer as ex commands (backslash makes a bar literal); it refuses to
# nest, needs a letter, and runs nothing for an empty buffer or one of 1000 bytes or more
# (a 999-byte one runs). Its flag is cleared after a run. A refusal ends the script (status 1).
=== args
-e notes
=== file notes crlf
s/one/ONE/|set sw=3
map z a\|b
@a
one
set sw=4                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              
set sw=5                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               
=== stdin
1y a
2y b
3y c
4
@a
@"b
set
map
@c
=== stdin
@1
=== stdin
@
=== stdin
@ab
=== stdin
@q
=== stdin
6y e
@e
=== stdin
5y d
@d
set
q!
=== stdout contains
ONE
shiftwidth=3
        z        a|b
@ macros can't be nested
@ requires a cut buffer name (a-z)
@ requires a cut buffer name (a-z)
@ requires a cut buffer name (a-z)
buffer "q is empty
buffer "e is too large to execute
shiftwidth=4
=== stderr
line 9: @ macros can't be nested
line 1: @ requires a cut buffer name (a-z)
line 1: @ requires a cut buffer name (a-z)
line 1: @ requires a cut buffer name (a-z)
line 1: buffer "q is empty
line 2: buffer "e is too large to execute
=== exit 1 1 1 1 1 1 0
