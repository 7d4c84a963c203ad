# A flag that is not in the table is reported with the whole argument; parsing goes on
# ("-Rv" is "-R": the write is refused, which ends the script with status 1).
=== args
-e -zap -Rv notes
=== file notes crlf
alpha
=== stdin
1d
w
=== stdout contains
Ignoring unknown flag "-zap"
"notes" [READONLY] -- NOT WRITTEN
=== expect-file notes crlf
alpha
=== exit 1
