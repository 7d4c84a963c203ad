# A named pipe or a device is refused by its status before anything is read from it, and no open
# waits for a pipe's writer: "r", "so", "e" and "n" each say it is not a regular file and the text
# stays as it was. Each refusal ends its script, status 1. On a
# pipe the editor used to wait for ever; from /dev/zero it read without end.
=== args
-e notes pipe
=== file notes crlf
one
two
=== fifo pipe
=== symlink zero /dev/zero
=== stdin
r pipe
=== stdin
r zero
=== stdin
r /dev/null
=== stdin
so pipe
=== stdin
so zero
=== stdin
1,$p
w
n
=== stdin
e! zero
=== stdout contains
"notes"  2 lines,
"pipe" is not a regular file
"zero" is not a regular file
"/dev/null" is not a regular file
"pipe" is not a regular file
"zero" is not a regular file
one
two
"pipe" is not a regular file
"zero" is not a regular file
=== expect-file notes unchanged
=== exit 1
