# color (no visible role here): nothing set yet, the first colour sets the normal role and derives the others
# (standout swapped, bold made bright), a named role then changes alone, and the refusals
# change nothing. A background keeps only three bits (yellow on is brown on).
=== only reduced
=== args
-e notes
=== file notes crlf
one
=== stdin escapes
color
color standout red
color
color standout yellow on blue
color b blinking bright white on green
color normal
color pink
color v red
color red\tblue
color  n  light blue  on  yellow
color
q
=== stdout
"notes"  1 line, 5 chars
no colors have been set
color normal red on black
color standout black on red
color bold light red on black
color underlined black on red
color italics black on red
color popup black on red
usage: color [when] ["bright"] ["blinking"] foreground [background]
Invalid color name: pink
Invalid color name: v
Invalid color name: red	blue
color normal light blue on brown
color standout yellow on blue
color bold blinking bright white on green
color underlined black on red
color italics black on red
color popup black on red
=== exit 0
