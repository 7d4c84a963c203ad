# A cleaner of the temporary folder deletes the temporary file while the text is edited. With
# sync on, every change group reopens the file by its name; with it off, only a crash would
# need the name. Either way the editor makes the file again from its open handle and says so,
# later changes go on in it, and the text is written whole.
=== file notes.txt crlf
apple one
banana two
cherry three
=== file other.txt crlf
grape
=== args
-e notes.txt
=== stdin
set sync
!rm -f "$TMPDIR"/tmz_*
1,$s/a/A/
2d
w
e other.txt
set nosync
!rm -f "$TMPDIR"/tmz_*
s/g/G/
$a
melon
.
w
q
=== stdout contains
Temp file was removed; made it again
Temp file was removed; made it again
=== expect-file notes.txt crlf
Apple one
cherry three
=== expect-file other.txt crlf
Grape
melon
=== exit 0
