# A temporary folder whose name is longer than the directory option holds (254 bytes) is said at
# start-up, and the option's default folder is used instead.
=== env
TMP=$SCRATCH/./././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././././.
=== args
-e notes
=== file notes
a
=== stdin
set dir?
q
=== stdout
The temporary folder's name is longer than 254 bytes: "/tmp" is used instead
"notes"  1 line, 2 chars
directory="/tmp"
