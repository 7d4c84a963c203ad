# A global walk ends at once when its command fails (here a substitution on line 2 whose "~"
# names no previous replacement): line 3, which would fail the same way, is not tried, so the
# error shows once. That is a failure of the global command, which ends the script (status 1):
# nothing is written. (That the lines changed before the failure stay changed is in the unit
# tests of the global command.)
=== args
-e notes
=== file notes crlf
a
ab
ab
=== stdin
g/a/s/b/~/
w
q
=== stdout
"notes"  3 lines, 11 chars
RE error: No prev text to substitute for ~
ab
=== stderr
line 1: RE error: No prev text to substitute for ~
=== expect-file notes unchanged
=== exit 1
