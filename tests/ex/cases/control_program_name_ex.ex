# A program name ending in "x" starts in ex mode without "-e".
=== env
TAMZO_CASE_PROGRAM=tamzo-ex
=== args
notes
=== file notes crlf
alpha
beta
=== stdin
1d
w
q
=== expect-file notes crlf
beta
=== exit 0
