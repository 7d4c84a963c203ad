# With no names the editor starts on an empty unnamed text, which has no name to be written
# under until one is given
# (each refusal ends its script, status 1). The line appended is all it holds, ended as a new file's lines.
=== args
-e
=== stdin
a
text
.
w
=== stdin
a
text
.
x
=== stdin
a
text
.
w named
x
=== stdout contains
"[NO FILE]"  0 lines, 0 chars
Don't know a name for this file -- NOT WRITTEN
Don't know a name for this file -- NOT WRITTEN
Could not save file -- use quit! to abort changes, or w filename
Wrote "named"  1 lines, 5 characters
=== expect-file named
text
=== exit 1 1 0
