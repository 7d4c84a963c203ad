# With report 6, five changed lines are not reported; the text is still changed.
=== args
-e notes
=== file notes crlf
a
a
a
a
a
=== stdin
set report=6
%s/a/b/
p
w
q
=== stdout
b
=== expect-file notes crlf
b
b
b
b
b
=== exit 0
