# ":file" reports the name, flags, line count and position; ":file newname" renames the text
# and marks it not edited; a later ":w" writes under the new name. The lines appended to the
# empty text are all it holds, with the line ends of a new file.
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
"[NO FILE]"  0 lines,  line 0 [0%]
"[NO FILE]" [MODIFIED] 4 lines,  line 2 [50%]
"renamed" [MODIFIED][NOT EDITED] 4 lines,  line 2 [50%]
=== expect-file renamed
one
two
three
four
