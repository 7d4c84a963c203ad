# mkexrc will not replace a file the user may not write.
=== needs nonroot
=== args
-e notes
=== file notes crlf
one
=== file tamzo.rc crlf
set ai
=== chmod 444 tamzo.rc
=== stdin
mkexrc
q
=== stdout contains
Couldn't create a new "tamzo.rc" file
=== expect-file tamzo.rc crlf
set ai
=== exit 0
