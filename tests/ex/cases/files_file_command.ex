# ":file" reports the name, flags, line count and position; ":file newname" renames the text
# and marks it not edited; a later ":w" writes under the new name.
=== args
-e
=== stdin
file
a
one
two
three
four
.
2
file
file renamed
w
q
=== stdout contains
"[NO FILE]"  1 lines,  line 1 [100%]
"[NO FILE]" [MODIFIED] 5 lines,  line 2 [40%]
"renamed" [MODIFIED][NOT EDITED] 5 lines,  line 2 [40%]
=== expect-file renamed crlf

one
two
three
four
