# Past the oldest change undo is refused ("Already at oldest change"), which ends the script;
# the text is the one loaded.
=== args
-e notes
=== file notes
a
b
=== stdin
1d
1s/$/!/
u
u
w! back
u
w! never
=== stdout contains
Already at oldest change
=== expect-file back
a
b
=== expect-file never missing
=== exit 1
