# The dispatcher's checks, each with its own message; none of them changes the text. A line
# number the text does not have ends the script (status 1), so it comes last.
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
3,1p
+1000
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
first address exceeds the second
Invalid line number -- must be from 1 to 3
=== expect-file notes crlf
one
two
three
=== exit 1
