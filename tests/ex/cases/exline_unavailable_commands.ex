# Commands this version does not have say so; the text is left as it was.
=== args
-e notes
=== file notes crlf
one
=== stdin
ta main
make
q
=== stdout contains
The "tag" command is not available in this version
The "make" command is not available in this version
=== exit 0
