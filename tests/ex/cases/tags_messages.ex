# Before any tag: "No previous tag"; no tags file; an unknown tag; modified text is kept unless
# ":tag!" is used.
=== args
-e start
=== file start crlf
s
=== stdin
ta
ta main
!printf 'main\tother\t2\n' >tags
ta nope
s/s/t/
ta main
ta! main
.=
q
=== file other crlf
o1
o2
=== stdout
"start"  1 line, 3 chars
No previous tag
No tags file
tag "nope" not found
t
Use :tag! to abort changes, or :w to save changes
"other"  2 lines, 8 chars
o2
2
=== expect-file start crlf
s
