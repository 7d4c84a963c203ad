# Before a text is loaded only start-up commands run; the rest is refused with a message and
# the file is untouched, while a later `set` in the same file still runs.
=== file tamzo.rc
d
set report=3
=== args
-e notes
=== file notes crlf
alpha
beta
=== stdin
set
w
q
=== stdout contains
Can't use the "delete" command in a tamzo.rc file
report=3
=== expect-file notes crlf
alpha
beta
=== exit 0
