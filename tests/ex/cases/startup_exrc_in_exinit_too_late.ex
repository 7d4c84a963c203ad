# exrc set by EXINIT comes too late: EXINIT runs after both start-up files.
=== mkdir home
=== env
HOME=$SCRATCH/home
EXINIT=set exrc
=== file tamzo.rc
set sw=3
=== args
-e notes
=== file notes crlf
x
=== stdin
>
w
q
=== expect-file notes escapes
\tx\r
