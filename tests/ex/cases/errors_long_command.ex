# A command line longer than the line buffer rings the bell, which discards the keys typed
# ahead: the rest of the script is gone, the editor ends at the end of its input (status 1),
# nothing is written past the buffer, no file is made and the edited file is untouched.
=== args
-e notes
=== file notes crlf
one
=== stdin
1d
w nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn
w
q
=== stdout escapes noeol
"notes"  1 line, 5 chars

\x07
=== expect-file notes crlf
one
=== exit 1
