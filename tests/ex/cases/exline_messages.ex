# The dispatcher's checks, each with its own message; none of them changes the text.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
1
ka
<<
e a b
0d
2u
2,3k a
u x
+1000
+1000+1
3,1p
w
q
=== stdout contains
Unknown command "ka"
Extra characters after "<" command.
Too many filenames to "edit" command.
Can't use address 0 with "delete" command.
Can't use address with "undo" command.
Can't use a range with "k" command.
Extra characters after "undo" command.
Invalid line number -- must be from 1 to 3
first address exceeds the second
=== expect-file notes crlf
one
two
three
=== exit 0
