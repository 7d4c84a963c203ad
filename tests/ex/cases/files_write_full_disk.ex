# A part written to a full disk (injected after 6 bytes on disk): "Write failed", writing stops
# and no half-written file is left; the edited file is untouched. The
# failure ends the script (status 1).
=== args
-e notes
=== env
TAMZO_FAIL_WRITE_AFTER=6
=== file notes crlf
one
two
three
=== stdin
1,2w part
q
=== stdout contains
Write failed
=== stderr
line 1: Write failed
=== expect-file part missing
=== expect-file notes crlf
one
two
three
=== exit 1
