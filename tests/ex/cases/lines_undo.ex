# undo with nothing changed is reported; after a delete, undo brings the lines back.
=== args
-e notes
=== file notes crlf
a
b
=== stdin
u
1d
u
w
q
=== stdout contains
You haven't modified this file yet.
=== expect-file notes crlf
a
b
