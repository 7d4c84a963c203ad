# `wq` writes even an unchanged text, so it refuses over a file another program changed; the
# text stays and the script ends with status 1.
=== args
-e notes
=== file notes
one
=== stdin
!printf 'theirs, longer\n' > notes
wq
q!
=== stdout contains
"notes" changed on disk since it was read -- use w! to write anyway
=== expect-file notes
theirs, longer
=== exit 1
