# ":n" does not give up a modified text (a refusal: the script ends there, status 1); ":n!"
# does, and the changes are lost; ":n name" replaces the list first.
=== args
-e one two
=== file one crlf
first
=== file two crlf
second
=== file three crlf
third
=== stdin
1d
n
=== stdin
1d
n!
p
n three
p
q
=== stdout contains
Use :next! to abort changes, or w to save changes
"two"  1 line, 8 chars
second
"three"  1 line, 7 chars
third
=== stderr
line 2: Use :next! to abort changes, or w to save changes
=== expect-file one crlf
first
=== exit 1 0
