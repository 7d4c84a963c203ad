# Writing the whole text to a device is written in place: /dev/null takes it, and a full
# device reports the trouble instead of refusing to open it. Neither is the file being
# edited, so the text stays marked and quit
# needs a bang. The trouble and the refused quit each end their script (status 1).
=== args
-e f
=== file f crlf
one
two
=== stdin
1d
w! /dev/null
w! /dev/full
=== stdin
1d
w! /dev/null
q
=== stdout
"f"  2 lines, 10 chars
two
Wrote "/dev/null"  1 lines, 5 characters
Trouble writing to "/dev/full"
"f"  2 lines, 10 chars
two
Wrote "/dev/null"  1 lines, 5 characters
Use q! to abort changes, or wq to save changes
=== expect-file f crlf
one
two
=== exit 1
