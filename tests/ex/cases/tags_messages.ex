# Before any tag: "No previous tag"; no tags file; an unknown tag; modified text is kept unless
# ":tag!" is used. Each
# refusal ends its script (status 1).
=== args
-e start
=== file start crlf
s
=== stdin
ta
=== stdin
ta main
=== stdin
!printf 'main\tother\t2\n' >tags
ta nope
=== stdin
s/s/t/
ta main
=== stdin
s/s/t/
ta! main
.=
q
=== file other crlf
o1
o2
=== stdout
"start"  1 line, 3 chars
No previous tag
"start"  1 line, 3 chars
No tags file
"start"  1 line, 3 chars
tag "nope" not found
"start"  1 line, 3 chars
t
Use :tag! to abort changes, or :w to save changes
"start"  1 line, 3 chars
t
"other"  2 lines, 8 chars
o2
2
=== expect-file start crlf
s
=== exit 1 1 1 1 0
