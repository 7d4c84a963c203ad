# "set name?" shows the option's value, for every kind of option, and changes nothing: "set tx?"
# leaves textmode off and the text unmodified, so q quits. A number or a string option named
# without a value shows it too; so does one that cannot be altered. A set that only shows values
# leaves window as it was.
=== args
-e notes
=== file notes
one
=== stdin
set tx?
f
set ai? noai? ts? para? term?
set ts para
set wi=10
set ts?
set wi?
set ai ts?
set wi?
q
=== stdout
"notes"  1 line, 4 chars
notextmode
"notes"  1 lines,  line 1 [100%]
noautoindent
noautoindent
tabstop=8
paragraphs="PPppIPLPQP"
term="pcbios"
tabstop=8
paragraphs="PPppIPLPQP"
tabstop=8
window=10
tabstop=8
window=24
=== expect-file notes unchanged
