# A program name ending in "w" sets readonly: writing is refused (and the script ends,
# status 1).
=== env
TAMZO_CASE_PROGRAM=tamzo-view
=== args
-e notes
=== file notes crlf
alpha
beta
=== stdin
1d
w
=== expect-file notes crlf
alpha
beta
=== stdout contains
"notes" [READONLY] -- NOT WRITTEN
=== stderr
line 2: "notes" [READONLY] -- NOT WRITTEN
=== exit 1
