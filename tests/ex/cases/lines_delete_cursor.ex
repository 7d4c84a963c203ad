# Deleting lines above the cursor keeps it on the same text line; deleting the cursor's own
# lines puts it at the start of the span, or on the last line when the span ended the text.
=== args
-e notes
=== file notes crlf
a
b
c
d
e
f
=== stdin
5
1,2d
=
p
2,3d
=
p
$d
=
p
q!
=== stdout contains
3
e
2
f
1
c
