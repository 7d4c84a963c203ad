# Without an error-list file: "There is no errlist file".
=== args
-e foo.c
=== file foo.c crlf
one
=== stdin
er
=== stdout contains
There is no errlist file
=== exit 1
