# Colours (no visible role here) go to the start-up file after everything else, one line per role, and read back
# as they were (blinking, bright and gray foregrounds included); mkexrc takes a file name.
=== only reduced
=== args
-e notes
=== file notes crlf
one
=== file tamzo.rc crlf
color normal white on blue
color standout blinking yellow on red
color bold bright white on blue
color underlined gray on black
color italics light green on cyan
color popup black on white
=== stdin
digraph! zz Z
mkexrc my.rc
q
=== stdout contains
Configuration saved
=== expect-file my.rc
digraph! zz Z
color normal white on blue
color standout blinking yellow on red
color bold bright white on blue
color underlined gray on black
color italics light green on cyan
color popup black on white
=== exit 0
