# `x` on a changed text would write: over a file another program made since the load (there was
# none) it refuses, as `w` does.
=== args
-e notes
=== stdin
a
mine
.
!printf 'theirs\n' > notes
x
=== stdout contains
"notes" changed on disk since it was read -- use w! to write anyway
=== expect-file notes
theirs
=== exit 1
