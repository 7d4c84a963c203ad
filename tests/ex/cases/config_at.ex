# @ runs a named cut buffer as ex commands (backslash makes a bar literal); it refuses to
# nest, needs a letter, and runs nothing for an empty buffer or one of 1000 bytes or more
# (a 999-byte one runs). Its flag is cleared after every run, refused or not.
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
5y d
6y e
4
@a
@"b
@c
@b
@1
@
@ab
@q
@e
set
@d
set
map
q!
=== stdout contains
ONE
@ macros can't be nested
@ requires a cut buffer name (a-z)
@ requires a cut buffer name (a-z)
@ requires a cut buffer name (a-z)
buffer "q is empty
buffer "e is too large to execute
shiftwidth=3
shiftwidth=4
        z        a|b
=== exit 0
