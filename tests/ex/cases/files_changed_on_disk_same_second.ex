# Another program writes the file between the load and the write: the same size, in the same
# second (only the nanoseconds of its time differ). `w` refuses and rings the bell, so the
# script ends there with status 1; their lines are kept.
=== args
-e notes
=== file notes
one
=== stdin
!touch -d @1700000000.100000000 notes
e notes
s/one/ONE/
!printf 'two\n' > notes; touch -d @1700000000.200000000 notes
w
w copy
=== stdout contains
"notes" changed on disk since it was read -- use w! to write anyway
=== expect-file notes
two
=== expect-file copy missing
=== exit 1
