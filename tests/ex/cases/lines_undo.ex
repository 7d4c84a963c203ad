# undo with nothing changed is reported (a failure, which ends the script:
# status 1); after a delete, undo brings the lines back.
=== args
-e notes
=== file notes crlf
a
b
=== stdin
u
=== stdin
1d
u
w
q
=== stdout contains
You haven't modified this file yet.
=== expect-file notes crlf
a
b
=== exit 1 0
