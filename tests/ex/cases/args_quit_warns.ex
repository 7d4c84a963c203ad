# With files left in the list, the first ":q" warns and a second one, with nothing changed in
# between, quits; ":q!" never warns.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== stdin
q
q
=== stdout contains
More files to edit -- Use ":n" to go to next file
=== exit 0
