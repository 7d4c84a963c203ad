# The temporary folder may have a long name (here the scratch folder, 60 bytes longer than its
# own name): the temporary file is made there, not in /tmp.
=== env
TMP=$SCRATCH/./././././././././././././././././././././././././././././.
=== args
-e notes
=== file notes
a
=== stdin
!echo "temporary files there: $(ls "$TMP" | grep -c '^tmz_[0-9a-f]*\.[0-9a-f]*$')"
q
=== stdout contains
temporary files there: 1
