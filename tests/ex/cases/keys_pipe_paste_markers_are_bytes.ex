# Keys from a pipe are bytes as they are: the markers a terminal puts around pasted text are
# never taken for them, so a script's text that holds them keeps them (each Escape quoted with
# control-V, as a typed Escape would end the line).
=== args
-e notes
=== file notes
one
=== stdin escapes
a
\x16\e[200~pasted\x16\e[201~
.
w
q
=== expect-file notes escapes
one
\e[200~pasted\e[201~
=== exit 0
