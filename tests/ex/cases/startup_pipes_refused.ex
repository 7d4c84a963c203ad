# The start-up file, the file named on the command line and the tags file of -t are opened
# without waiting and refused when they are named pipes. The start-up file only informs; the
# others are failures, so the script ends before its first line (status 1).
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
=== stderr
before line 1: "tags" is not a regular file
=== exit 1
