# The whole text written to a full disk: the failure is reported and ends the script (status 1);
# the quitting commands refuse to drop a modified text; q! leaves.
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
=== stdin
1d
q
=== stdin
1d
x
=== stdin
1d
wq
=== stdin
1d
q!
=== stdout contains
Trouble writing to "notes"
"notes"
Use q! to abort changes, or wq to save changes
Could not save file -- use quit! to abort changes, or w filename
Could not save file -- use quit! to abort changes, or w filename
=== stderr
line 2: Trouble writing to "notes"
line 2: Use q! to abort changes, or wq to save changes
line 2: Trouble writing to "notes"
line 2: Trouble writing to "notes"
=== expect-file notes unchanged
=== exit 1 1 1 1 0
