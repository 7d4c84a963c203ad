# "a!" switches autoindent and it stays switched afterwards; a second "a!" switches it back.
# ("set noai" first, so that the short listing of "set" shows the option.)
=== args
-e notes
=== file notes crlf
one
=== stdin
set noai
a!
x
.
set
a!
y
.
set
w
q
=== stdout
"notes"  1 line, 5 chars


one
autoindent  columns=80   lines=25   pcbios  term="pcbios"  


one
noautoindent  columns=80   lines=25   pcbios  term="pcbios"  
Wrote "notes"  3 lines, 11 characters
=== expect-file notes crlf
one
y
x
