# Commands that delete or add lines at or above the current line do not disturb the walk:
# every marked line is visited exactly once.
=== args
-e notes
=== file notes crlf
m1
a
m2
m3
b
=== stdin
g/^m/t.
w
q
=== expect-file notes crlf
m1
m1
a
m2
m2
m3
m3
b
=== exit 0
