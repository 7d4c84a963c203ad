# A text loaded read-only is not written under its own name without "!", and a part of it can
# still be written elsewhere.
=== args
-R -e notes
=== file notes crlf
one
two
=== stdin
1d
file
w
=== stdin
1d
1w part
q!
=== stdout contains
"notes" [MODIFIED][READONLY] 1 lines,  line 1 [100%]
"notes" [READONLY] -- NOT WRITTEN
=== expect-file notes crlf
one
two
=== expect-file part crlf
two
=== exit 1 0
