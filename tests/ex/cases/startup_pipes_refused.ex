# The start-up file, the file named on the command line and the tags file of -t are opened
# without waiting and refused when they are named pipes.
=== args
-e -t main pipe
=== fifo tamzo.rc
=== fifo pipe
=== fifo tags
=== stdin
f
q
=== stdout contains
tamzo.rc" is not a regular file
"tags" is not a regular file
"pipe" is not a regular file
"[NO FILE]"
