# A named pipe or a device is refused by its status before anything is read from it, and no open
# waits for a pipe's writer: "r", "so", "e" and "n" each say it is not a regular file and the text
# stays as it was ("e" and "n" then edit no file, as for any name that cannot be loaded). On a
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
r zero
r /dev/null
so pipe
so zero
1,$p
w
n
f
e! zero
f
q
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
"[NO FILE]"
"zero" is not a regular file
"[NO FILE]"
=== expect-file notes unchanged
