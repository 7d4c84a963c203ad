# A modified text is not given up by ":e"; ":e!" drops the changes and loads the file.
=== args
-e notes
=== file notes crlf
one
two
=== file other crlf
x
=== stdin
1d
e other
=== stdin
1d
e! other
p
q
=== stdout contains
Use edit! to abort changes, or w to save changes
"other"  1 line, 3 chars
x
=== expect-file notes crlf
one
two
=== exit 1 0
