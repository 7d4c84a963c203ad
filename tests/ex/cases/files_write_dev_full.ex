# A part written through a link to a full device: the failure is reported, not success.
=== args
-e notes
=== file notes crlf
one
two
=== symlink full /dev/full
=== stdin
1w! full
q
=== stdout contains
Write failed
