# "=" reports the cursor's line, or the size of a typed range.
=== args
-e notes
=== file notes crlf
1
2
3
4
5
6
=== stdin
4
=
1,5=
$=
q
=== stdout contains
4
range "1,5" contains 5 lines
6
