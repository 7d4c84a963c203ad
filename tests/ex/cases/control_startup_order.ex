# The home start-up file, then ./tamzo.rc (the home file sets exrc), then EXINIT: each later one
# overrides the earlier. report=2 shows the home file ran, tabstop=4 that ./tamzo.rc ran after
# it, shiftwidth=6 that EXINIT ran last.
=== mkdir home
=== file home/tamzo.rc
set exrc report=2 ts=2 sw=2
=== file tamzo.rc
set ts=4 sw=4
=== env
HOME=$SCRATCH/home
EXINIT=set sw=6
=== args
-e
=== stdin
set
set
set
q
=== stdout contains
report=2
tabstop=4
shiftwidth=6
=== exit 0
