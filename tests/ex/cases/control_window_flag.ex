# "-w" stores the window size and marks it as set, so `set` lists it.
=== args
-e -w12
=== stdin
set
q
=== stdout contains
window=12
=== exit 0
