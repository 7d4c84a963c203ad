# An empty HOME is skipped: no start-up file is looked for, and editing goes on normally.
=== file tamzo.rc
1d
=== env
HOME=
=== args
-e notes
=== file notes crlf
alpha
beta
=== stdin
2d
w
q
=== expect-file notes crlf
alpha
=== exit 0
