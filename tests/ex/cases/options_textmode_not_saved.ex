# textmode belongs to the text: set by hand or by loading, mkexrc does not save it.
=== file c.txt crlf
a
=== args
-e c.txt
=== stdin
set notx
set tx
set ai
mkexrc rc
q!
=== stdout contains
Configuration saved
=== expect-file rc
set autoindent
