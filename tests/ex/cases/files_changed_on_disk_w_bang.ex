# A file replaced by another program (another inode, the same size and time): `w!` writes over
# it, and from then on the file is what the editor wrote, so a plain `w` writes again.
=== args
-e notes
=== file notes
one
=== stdin
!touch -d @1700000000.100000000 notes
e notes
s/one/ONE/
!printf 'two\n' > new; touch -d @1700000000.100000000 new; mv new notes
w!
s/ONE/ONE more/
w
q
=== stdout contains
Wrote "notes"  1 lines, 4 characters
Wrote "notes"  1 lines, 9 characters
=== expect-file notes
ONE more
=== exit 0
