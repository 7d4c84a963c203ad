# The dispatcher's checks, each with its own message; none of them changes the text, and each
# ends its script (status 1). "+1000+1" fails without a message: standard error says why.
=== args
-e notes
=== file notes crlf
one
two
three
=== stdin
1
ka
=== stdin
1
<<
=== stdin
1
e a b
=== stdin
1
0d
=== stdin
1
2u
=== stdin
1
2,3k a
=== stdin
1
u x
=== stdin
1
+1000
=== stdin
1
+1000+1
=== stdin
1
3,1p
=== stdout contains
Unknown command "ka"
Extra characters after "<" command.
Too many filenames to "edit" command.
Can't use address 0 with "delete" command.
Can't use address with "undo" command.
Can't use a range with "k" command.
Extra characters after "undo" command.
first address exceeds the second
=== stderr
line 2: Unknown command "ka"
line 2: Extra characters after "<" command.
line 2: Too many filenames to "edit" command.
line 2: Can't use address 0 with "delete" command.
line 2: Can't use address with "undo" command.
line 2: Can't use a range with "k" command.
line 2: Extra characters after "undo" command.
line 2: Invalid line number -- must be from 1 to 3
line 2: Invalid line number -- must be from 1 to 3
line 2: first address exceeds the second
=== expect-file notes unchanged
=== exit 1
