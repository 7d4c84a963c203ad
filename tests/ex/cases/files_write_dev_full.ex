# A part written through a link to a full device: the failure is reported, not success, and
# ends the script (status 1).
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
=== stderr
line 1: Write failed
=== exit 1
