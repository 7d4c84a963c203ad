# Every refusal of the set command, each reported while the rest of the line goes on.
=== args
-e notes
=== file notes crlf
one
=== stdin
set sw=0 ai
set sw=x
set noxyz
set term=ansi
set ai=1
set sh
set dir=/x
set
q
=== stdout contains
option "sw" must have a value between 1 and 255
option "sw" must have a numeric value
invalid option name "xyz"
option "term" can't be altered
option "[no]ai" is boolean
option "sh" must be given a value
option "dir" can only be set in a tamzo.rc file
autoindent
=== exit 0
