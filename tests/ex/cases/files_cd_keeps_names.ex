# After cd, a relative current or alternate file name still names the file it named before:
# "w" writes the file that was loaded, and "e #" loads the alternate file from the old folder.
=== args
-e
=== file notes crlf
one
=== file other crlf
alt
=== mkdir sub
=== stdin
e other
e notes
cd sub
1s/one/two/
w
e! #
1s/alt/ALT/
x
=== expect-file notes crlf
two
=== expect-file other crlf
ALT
=== expect-file sub/notes missing
=== expect-file sub/other missing
=== exit 0
