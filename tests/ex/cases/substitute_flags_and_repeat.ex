# "&" repeats the last substitution with its flags. With edcompatible the flags are toggled, not
# cleared: the global flag kept from line 1 is turned off by the "g" on line 3 and on again by
# the "g" on line 4.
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
d c c
d d d
=== exit 0
