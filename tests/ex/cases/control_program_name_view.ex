# A program name ending in "w" sets readonly: writing is refused.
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
q!
=== expect-file notes crlf
alpha
beta
=== exit 0
