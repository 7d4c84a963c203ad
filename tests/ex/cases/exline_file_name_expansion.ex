# "%" is the current file name in file arguments; a backslash makes it literal.
=== args
-e notes
=== file notes crlf
one
=== stdin
w %.bak
w \%x
q
=== expect-file notes.bak crlf
one
=== expect-file %x crlf
one
=== exit 0
