# With utf8 off (set explicitly, in a UTF-8 locale) every byte is a character of code page 437,
# as before: "." takes one byte of a UTF-8 sequence, \U leaves bytes above 127 alone (no
# flipcase pair here) and l escapes every byte above 127.
=== env
LC_ALL=C.UTF-8
=== args
-e notes.txt
=== file notes.txt crlf escapes
caf\xc3\xa9 \xe6\x97\xa5\xff
\xc3\xa9t\xc3\xa9
=== stdin escapes
set nou8
1
/\xc3\xa9t/
1l
1nu
2s/./X/
2s/\xc3\xa9$/\xc3\xa8/
1s/[^ ]*/\\U&/
2s/./&-/g
w
q
=== stdout escapes
"notes.txt"  2 lines, 19 chars
\xc3\xa9t\xc3\xa9
caf\\303\\251 \\346\\227\\245\\377$
     1  caf\xc3\xa9 \xe6\x97\xa5\xff
X\xa9t\xc3\xa9
X\xa9t\xc3\xa8
CAF\xc3\xa9 \xe6\x97\xa5\xff
X-\xa9-t-\xc3-\xa8-
Wrote "notes.txt"  2 lines, 24 characters
=== expect-file notes.txt crlf escapes
CAF\xc3\xa9 \xe6\x97\xa5\xff
X-\xa9-t-\xc3-\xa8-
=== exit 0
