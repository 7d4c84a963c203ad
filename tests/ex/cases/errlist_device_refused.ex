# An error list that is a device is refused by its status: nothing is read from it (from
# /dev/zero a line would never end). The tags file likewise.
=== args
-e notes
=== file notes crlf
one
=== symlink tags /dev/zero
=== symlink errlist /dev/zero
=== stdin
tag main
=== stdin
er
=== stdout contains
"tags" is not a regular file
"errlist" is not a regular file
=== expect-file notes unchanged
=== exit 1
