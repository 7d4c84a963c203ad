# Switching the line ends of a loaded text makes it differ from its file: q refuses (ending the
# script, status 1), x writes
# the file with the new line ends. Setting the value it already has changes nothing.
=== file notes
one
two
=== args
-e notes
=== stdin
set notextmode
f
set textmode
f
q
=== stdin
set textmode
x
=== stdout
"notes"  2 lines, 8 chars
"notes"  2 lines,  line 1 [50%]
"notes" [MODIFIED] 2 lines,  line 1 [50%]
Use q! to abort changes, or wq to save changes
"notes"  2 lines, 8 chars
Wrote "notes"  2 lines, 10 characters
=== expect-file notes crlf
one
two
=== exit 1 0
