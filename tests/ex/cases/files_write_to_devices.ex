# Writing the whole text to a device is written in place: /dev/null takes it, and a full
# device reports the trouble instead of refusing to open it. The successful write to
# /dev/null cleared the modified flag, so quit needs no bang.
=== args
-e f
=== file f crlf
one
two
=== stdin
1d
w! /dev/null
w! /dev/full
q
=== stdout
"f"  2 lines, 10 chars
two
Wrote "/dev/null"  1 lines, 5 characters
Trouble writing to "/dev/full"
=== expect-file f crlf
one
two
