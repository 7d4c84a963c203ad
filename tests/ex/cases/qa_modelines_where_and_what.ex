# Modelines run only from the first five and the last five lines of a text longer than ten
# lines ("sw=2" on line 6 does not run), at most one text per line between the marker and the
# last colon ("|" separates its commands), never one of 80 characters or more ("ic" stays off),
# and only `set`: "1d" is refused and the text keeps its twelve lines.
=== file tamzo.rc
set modelines
=== args
-e notes
=== file notes crlf
ex:set ts=4:
two
ex:1d:
ex:set ic xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:
five
ex:set sw=2:
seven
eight
nine
text qx:set ai|set wm=5: more
eleven
twelve
=== stdin
set
$=
q
=== stdout
"notes"  12 lines, 202 chars
Modeline command refused: "1d"
autoindent   lines=25   pcbios       term="pcbios"   
columns=80   modelines  tabstop=4    wrapmargin=5  
12
