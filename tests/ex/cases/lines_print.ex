# p, l, nu and #: a tab is blanks for p and "^I" for l; control characters as "^X"; l shows a
# byte with the high bit as a backslash and three octal digits and ends with "$".
=== args
-e notes
=== file notes crlf escapes
a\tb
c\x01d\x7f
\xe9
=== stdin
1,2p
1,3l
2nu
1#
q
=== stdout contains escapes
a       b
c^Ad^?
a^Ib$
c^Ad^?$
\\351$
     2  c^Ad^?
     1  a       b
