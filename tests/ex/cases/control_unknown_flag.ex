# A flag that is not in the table is reported with the whole argument; parsing goes on.
=== args
-e -zap -Rv notes
=== file notes crlf
alpha
=== stdin
1d
w
q!
=== stdout contains
Ignoring unknown flag "-zap"
=== expect-file notes crlf
alpha
=== exit 0
