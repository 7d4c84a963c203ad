# Writing the whole text to another name, or adding it to the end of a file, leaves the text
# marked: the file being edited has not got the change, and q refuses (ending the script,
# status 1).
=== args
-e notes
=== file notes crlf
a
b
=== file log crlf
old
=== stdin
1d
w copy
q
=== stdin
1d
w>>log
q
=== stdout contains
Wrote "copy"
Use q! to abort changes, or wq to save changes
Wrote "log"
Use q! to abort changes, or wq to save changes
=== expect-file notes unchanged
=== expect-file copy crlf
b
=== expect-file log crlf
old
b
=== exit 1
