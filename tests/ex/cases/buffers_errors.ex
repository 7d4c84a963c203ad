# Bad or empty buffers are reported; each is a failure that ends the script (status 1), and
# nothing is deleted or pasted.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
pu
w
=== stdin
pu q
w
=== stdin
1d 1
w
=== stdin
1d %
w
=== stdout contains
Cut buffer is empty
Cut buffer "q is empty
Invalid cut buffer name: "1
Invalid cut buffer name: "%
=== expect-file notes crlf
one
two
=== exit 1
