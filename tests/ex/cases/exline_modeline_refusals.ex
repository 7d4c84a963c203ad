# A modeline may set harmless options only: one that names a program refuses its command.
=== file tamzo.rc
set modelines
=== args
-e notes
=== file notes crlf
ex:set sw=3:
ex:set ts=4 sh=/bin/false:
two
=== stdin
set
q
=== stdout contains
option "sh" can't be set from a modeline
shiftwidth=3
=== exit 0
