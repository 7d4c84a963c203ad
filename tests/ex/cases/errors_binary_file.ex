# A file with NUL bytes and a last line without line end: the NULs are shown as 0x80, with
# their message, and that changed text is not written over the file; it goes to another name,
# where the rest of the bytes come back unchanged, no line end added. Loading alone is no
# change, so q then quits. The refused write ends its script (status 1). :f says how the text came to be.
=== args
-e data.bin
=== file data.bin escapes noeol
\x01\x02\x00\xff\r\nend
=== stdin
w
=== stdin
f
w copy.bin
q
=== stdout contains
"data.bin" [CHANGED ON LOADING] 2 lines, 9 chars
This file contained NULs.
Loading changed NULs to 0x80 -- NOT WRITTEN (:w! writes anyway)
"data.bin" [CHANGED ON LOADING] 2 lines,  line 1 [50%]
Wrote "copy.bin"  2 lines, 9 characters
=== expect-file data.bin unchanged
=== expect-file copy.bin escapes noeol
\x01\x02\x80\xff\r\nend
=== exit 1 0
