# `x` on an unchanged text writes nothing, so another program's change is no reason to stop.
=== args
-e notes
=== file notes
one
=== stdin
!printf 'theirs\n' > notes
x
=== expect-file notes
theirs
=== exit 0
