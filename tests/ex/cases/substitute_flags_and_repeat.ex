# "&" repeats the last substitution with its flags; with edcompatible the flags are toggled, not
# cleared, so a second "g" turns the global flag off again.
=== args
-e notes
=== file notes crlf
a a a
a a a
c c c
c c c
=== stdin
1s/a/b/g
2&
set edcompatible
3s/c/d/g
4s/c/d/g
w
q
=== expect-file notes crlf
b b b
b b b
d d d
d c c
=== exit 0
