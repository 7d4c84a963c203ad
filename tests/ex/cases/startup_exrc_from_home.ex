# exrc set in the home start-up file makes the current folder's "tamzo.rc" run after it.
=== mkdir home
=== file home/tamzo.rc
set exrc sw=5
=== env
HOME=$SCRATCH/home
=== file tamzo.rc
set sw=3
=== args
-e notes
=== file notes crlf
x
=== stdin
>
w
q
=== expect-file notes crlf
   x
