# ":g/x/d" deletes every matching line, adjacent ones too; ":v" and ":g!" keep only them.
=== args
-e one two three
=== file one crlf
x1
x2
keep
x3
x4
=== file two crlf
x1
drop
x2
drop
=== file three crlf
x1
drop
x2
=== stdin
g/x/d
w
n
v/x/d
w
n
g!/x/d
w
q
=== expect-file one crlf
keep
=== expect-file two crlf
x1
x2
=== expect-file three crlf
x1
x2
=== exit 0
