# Editing a folder or an unreadable file gives the system's message and an unnamed text; a
# missing file becomes a new one; the original file is never touched.
=== needs nonroot
=== args
-e notes
=== file notes crlf
one
=== mkdir box
=== file secret crlf
hidden
=== chmod 000 secret
=== stdin
e box
e secret
e missing
q
=== stdout contains
"box" is not a regular file
"[NO FILE]"  1 line, 1 char
Can't open "secret"
"[NO FILE]"  1 line, 1 char
"missing" [NEW FILE]  1 line, 1 char
=== expect-file notes crlf
one
=== expect-file missing missing
