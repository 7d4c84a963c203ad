# A start-up file sets options, even the start-up-only directory; other commands are refused.
=== file tamzo.rc
set sw=4 dir=/var/tmp
d
=== args
-e notes
=== file notes crlf
one
=== stdin
set
q
=== stdout contains
Can't use the "delete" command in a tamzo.rc file
shiftwidth=4
directory="/var/tmp"
=== exit 0
