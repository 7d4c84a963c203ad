# A part of the text written to a file: an existing file is kept unless "!" or ">>" is given (the
# refusal ends the script, status 1);
# ">>" appends, for a part and for the whole text; every line goes out with CR LF.
=== args
-e notes
=== file notes crlf
one
two
three
=== file other crlf
old
=== stdin
1,2w other
=== stdin
1,2w! other
3w>>other
2,3w fresh
w>>fresh
w
q
=== stdout contains
File already exists - Use :w! to overwrite
=== expect-file other crlf
one
two
three
=== expect-file fresh crlf
two
three
one
two
three
=== expect-file notes crlf
one
two
three
=== exit 1 0
