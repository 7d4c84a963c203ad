# A build that leaves no error lines and succeeds says so without the bell, and the script goes
# on; one that fails without error lines rings the bell with its exit status, which ends the
# script.
=== args
-e notes
=== file notes
x
=== file good.sh
echo compiling
=== file bad.sh
echo compiling
exit 2
=== stdin
set make=sh
make good.sh
.=
make bad.sh
.=
=== stdout escapes noeol
"notes"  1 line, 2 chars
sh good.sh
compiling
No errors
1
sh bad.sh
compiling
No errors in the list; the command's exit status was 2
\x07
=== expect-file errlist
compiling
=== exit 1
