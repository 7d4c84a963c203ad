# With files left in the list, ":q" warns and does not quit: in a script that refusal ends it,
# status 1. ":q!" never warns.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== stdin
q
p
=== stdin
q!
=== stdout contains
More files to edit -- Use ":n" to go to next file
=== stderr
line 1: More files to edit -- Use ":n" to go to next file
=== exit 1 0
