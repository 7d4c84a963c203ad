# "tamzo.rc" in the current folder is not read while exrc is off; the shift width it would set
# does not apply, so ">" shifts by the default 8
# (one tab, autotab being on).
=== mkdir home
=== env
HOME=$SCRATCH/home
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
