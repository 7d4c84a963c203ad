# A command text cuts a command at 132 characters: the first 132 run as one command, the
# 133rd character is passed over and the rest up to the next cut runs as a further command.
# ("9" is the 132nd character and reaches set; "Z" is the one passed over.)
=== args
-e
=== file tamzo.rc
set sw=7                                                                                                                           9Zset ai|set ts=3
=== stdin
set
q
=== stdout
invalid option name "9"
"[NO FILE]"  0 lines, 0 chars
autoindent   lines=25   shiftwidth=7    term="pcbios"
columns=80   pcbios     tabstop=3       
