# A named buffer survives a change of file: yanked in one file, pasted in another.
=== args
-e first
=== file first crlf
from first
=== file second crlf
in second
=== stdin
y a
e second
pu a
w
q
=== expect-file second crlf
in second
from first
=== expect-file first crlf
from first
