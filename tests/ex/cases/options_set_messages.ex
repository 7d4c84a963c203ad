# Every refusal of the set command, each reported while the rest of the line goes on; each is a
# failure, which ends the script once the line is done (status 1).
=== args
-e notes
=== file notes crlf
one
=== stdin
set sw=0 ai ai?
=== stdin
set sw=x
=== stdin
set noxyz
=== stdin
set term=ansi
=== stdin
set ai=1
=== stdin
set nosh
=== stdin
set dir=/x
=== stdout contains
option "sw" must have a value between 1 and 255
autoindent
option "sw" must have a numeric value
invalid option name "xyz"
option "term" can't be altered
option "[no]ai" is boolean
option "sh" must be given a value
option "dir" can only be set in a tamzo.rc file
=== stderr
line 1: option "sw" must have a value between 1 and 255
line 1: option "sw" must have a numeric value
line 1: invalid option name "xyz"
line 1: option "term" can't be altered
line 1: option "[no]ai" is boolean
line 1: option "sh" must be given a value
line 1: option "dir" can only be set in a tamzo.rc file
=== exit 1
