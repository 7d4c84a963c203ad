# A part written over a file without write permission: the creation fails and the file keeps
# its contents.
=== needs nonroot
=== args
-e notes
=== file notes crlf
one
two
=== file locked crlf
kept
=== chmod 444 locked
=== stdin
1,1w! locked
q
=== stdout contains
Can't write to "locked"
=== expect-file locked crlf
kept
