# A named cut buffer keeps the first file's temporary file while the second is edited; at the
# end every temporary file is gone (the runner checks the temporary folder).
=== args
-e one two
=== file one crlf
from one
=== file two crlf
in two
=== stdin
1y a
n
$put a
w
q
=== expect-file two crlf
in two
from one
=== exit 0
