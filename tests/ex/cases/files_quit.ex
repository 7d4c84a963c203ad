# q refuses a modified text (a failure: the script ends, status 1), q! drops it; the file on disk is untouched.
=== args
-e notes
=== file notes crlf
one
two
=== stdin
1d
q
=== stdin
1d
q!
=== stdout contains
Use q! to abort changes, or wq to save changes
=== expect-file notes crlf
one
two
=== exit 1 0
