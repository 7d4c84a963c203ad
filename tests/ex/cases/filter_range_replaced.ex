# ":1,10!cmd" sends ten lines and puts the command's three lines in their place, reporting
# both counts; undo brings the ten lines back; a range in the middle keeps what is around it.
=== args
-e notes
=== file notes crlf
l01
l02
l03
l04
l05
l06
l07
l08
l09
l10
l11
=== stdin
1,10!tail -n 3
w one
u
w two
3,5!sort -r
w three
q!
=== stdout contains
10 lines out, 3 lines back
=== expect-file one crlf
l08
l09
l10
l11
=== expect-file two crlf
l01
l02
l03
l04
l05
l06
l07
l08
l09
l10
l11
=== expect-file three crlf
l01
l02
l05
l04
l03
l06
l07
l08
l09
l10
l11
