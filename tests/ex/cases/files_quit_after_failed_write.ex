# The whole text written to a full disk: the failure is reported, the text stays modified, so
# the quitting commands refuse to drop it; q! then leaves.
=== args
-e notes
=== env
TAMZO_FAIL_WRITE_AFTER=4
=== file notes crlf
one
two
=== stdin
1d
w
q
x
wq
q!
=== stdout contains
Trouble writing to "notes"
Use q! to abort changes, or wq to save changes
Could not save file -- use quit! to abort changes, or w filename
Could not save file -- use quit! to abort changes, or w filename
=== exit 0
