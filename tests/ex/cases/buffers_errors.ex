# Bad or empty buffers are reported and nothing is deleted or pasted.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
pu
pu q
1d 1
1d %
w
q
=== stdout contains
Cut buffer is empty
Cut buffer "q is empty
Invalid cut buffer name: "1
Invalid cut buffer name: "%
=== expect-file notes crlf
one
two
