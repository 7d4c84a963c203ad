# A file with NUL bytes and a last line without line end: the NULs are shown as 0x80, a line
# end is added, each with its message; the rest of the bytes come back unchanged.
=== args
-e data.bin
=== file data.bin escapes noeol
\x01\x02\x00\xff\r\nend
=== stdin
w
q
=== stdout contains
This file contained NULs.
Newline characters have been inserted to break up long lines
=== expect-file data.bin escapes
\x01\x02\x80\xff\r
end\r
