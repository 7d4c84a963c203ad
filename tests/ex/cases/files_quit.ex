# q refuses a modified text, q! drops it; the file on disk is untouched.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
1d
q
q!
=== stdout contains
Use q! to abort changes, or wq to save changes
=== expect-file notes crlf
one
two
