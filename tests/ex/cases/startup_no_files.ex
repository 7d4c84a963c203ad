# With no names the editor starts on an empty unnamed text, which has no name to be written
# under until one is given.
=== args
-e
=== stdin
a
text
.
w
x
w named
x
=== stdout contains
"[NO FILE]"  1 line, 1 char
Don't know a name for this file -- NOT WRITTEN
Don't know a name for this file -- NOT WRITTEN
Could not save file -- use quit! to abort changes, or w filename
Wrote "named"  2 lines, 8 characters
=== expect-file named crlf

text
