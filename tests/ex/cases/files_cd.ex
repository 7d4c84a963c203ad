# cd: a modified text is refused unless "!", a failed change is reported on the error output (each
# refusal ends its script, status 1),
# and a relative name is then taken from the new folder; an empty name means HOME.
=== args
-e notes
=== file notes crlf
one
=== mkdir sub
=== stdin
1d
cd sub
=== stdin
1d
cd! nowhere
=== stdin
1d
cd! sub
1,1w! here
cd!
1,1w! there
q!
=== stdout contains
File modified; use "cd! sub" to switch anyway
=== stderr contains
line 2: File modified; use "cd! sub" to switch anyway
nowhere: No such file or directory
line 2: nowhere: No such file or directory
=== expect-file sub/here crlf

=== expect-file there crlf

=== exit 1 1 0
