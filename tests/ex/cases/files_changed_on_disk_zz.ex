# `ZZ` in visual mode writes a changed text: over another program's change it refuses, rings
# the bell and the keys after it are not run.
=== args
-e notes
=== file notes
one
=== stdin
s/one/ONE/
!printf 'two!\n' > notes
visual
ZZ:w copy
=== stdout contains
"notes" changed on disk since it was read -- use w! to write anyway
=== expect-file notes
two!
=== expect-file copy missing
=== exit 1
