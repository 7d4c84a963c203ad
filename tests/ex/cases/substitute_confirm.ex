# The confirm flag asks for each match: only "y" accepts. A line whose matches were all declined
# still counts as matched.
=== args
-e notes
=== file notes crlf
a a a
a
=== stdin noeol
1s/a/b/gc
ynyw
2s/a/b/c
nw
q

=== stdout contains
a a a
=== expect-file notes crlf
b a b
a
=== exit 0
