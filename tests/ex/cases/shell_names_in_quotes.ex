# "%" and "#" put into a shell command reach it verbatim wherever they stand: as a word, inside
# the user's double quotes, inside the user's single quotes. No name runs what it spells; a
# relative name beginning with "-" goes in as "./-n", so it is never an option. Inside "`...`"
# and right after "$" a name is refused (a failure, which ends the script: status 1).
=== args
-e 'x$(touch P1)"`touch P2`'"'"'; touch P3'
=== stdin
!printf '\%s' % > out1
!printf '\%s' "%" > out2
!printf '\%s' '%' > out3
!printf '\%s' "<%>" '<%>' > out4
f -n
!printf '\%s' % > out5
r !cat %
!echo `echo %` > out6
=== stdin
!echo $% > out7
=== file -n
dash
=== stdout contains
!cat './-n'
dash
Can't put a file name for % there in a shell command
Can't put a file name for % there in a shell command
=== expect-file out1 noeol
x$(touch P1)"`touch P2`'; touch P3
=== expect-file out2 noeol
x$(touch P1)"`touch P2`'; touch P3
=== expect-file out3 noeol
x$(touch P1)"`touch P2`'; touch P3
=== expect-file out4 noeol
<x$(touch P1)"`touch P2`'; touch P3><x$(touch P1)"`touch P2`'; touch P3>
=== expect-file out5 noeol
./-n
=== expect-file P1 missing
=== expect-file P2 missing
=== expect-file P3 missing
=== expect-file out6 missing
=== expect-file out7 missing
=== exit 1
