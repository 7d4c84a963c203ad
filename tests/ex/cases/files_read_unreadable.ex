# A file without read permission cannot be read in; the text is unchanged.
=== needs nonroot
=== args
-e notes
=== file notes crlf
one
=== file secret crlf
hidden
=== chmod 000 secret
=== stdin
r secret
w
q
=== stdout contains
Can't open "secret"
=== expect-file notes crlf
one
