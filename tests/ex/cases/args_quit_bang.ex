# ":q!" leaves at once although files are left in the list.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== stdin
q!
=== stdout
2 files to edit
"one"  1 line, 7 chars
