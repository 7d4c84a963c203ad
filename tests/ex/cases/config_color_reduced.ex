# color (no visible role here): nothing set yet, the first colour sets the normal role and
# derives the others (standout swapped, bold made bright), a named role then changes alone, and
# the refusals change nothing (each ends its script, status 1). A background keeps only three
# bits (yellow on is brown on).
=== only reduced
=== args
-e notes
=== file notes crlf
one
=== stdin escapes
color
color standout red
color
color normal
=== stdin
color pink
=== stdin
color v red
=== stdin escapes
color red\tblue
=== stdin escapes
color standout red
color standout yellow on blue
color b blinking bright white on green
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
"notes"  1 line, 5 chars
Invalid color name: pink
"notes"  1 line, 5 chars
Invalid color name: v
"notes"  1 line, 5 chars
Invalid color name: red	blue
"notes"  1 line, 5 chars
color normal light blue on brown
color standout yellow on blue
color bold blinking bright white on green
color underlined black on red
color italics black on red
color popup black on red
=== exit 1 1 1 1 0
