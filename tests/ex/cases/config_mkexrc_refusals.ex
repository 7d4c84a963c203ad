# mkexrc refuses a file it cannot make, and a write that fails part way leaves the old file
# as it was: the new text goes to a file beside it that replaces it only once written.
=== env
TAMZO_FAIL_WRITE_AFTER=12
=== args
-e notes
=== file notes crlf
one
=== file old.rc crlf
set ai
=== stdin
set sw=4 ts=4 report=2
mkexrc nodir/x.rc
q
=== stdin
set sw=4 ts=4 report=2
mkexrc old.rc
q
=== stdout contains
Couldn't create a new "nodir/x.rc" file
Couldn't create a new "old.rc" file
=== expect-file old.rc crlf
set ai
=== expect-file nodir/x.rc missing
=== exit 1
