# With utf8 on (a UTF-8 locale) a character of the text is a whole UTF-8 sequence: "." and a
# search take the whole character, \U changes the case of any letter, p and nu print the text
# as it is, and l escapes only a byte that starts no character. The counts stay bytes.
=== env
LC_ALL=C.UTF-8
=== args
-e notes.txt
=== file notes.txt crlf escapes
caf\xc3\xa9 \xe6\x97\xa5\xff
\xc3\xa9t\xc3\xa9
=== stdin escapes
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
caf\xc3\xa9 \xe6\x97\xa5\\377$
     1  caf\xc3\xa9 \xe6\x97\xa5\xff
Xt\xc3\xa9
Xt\xc3\xa8
CAF\xc3\x89 \xe6\x97\xa5\xff
X-t-\xc3\xa8-
Wrote "notes.txt"  2 lines, 21 characters
=== expect-file notes.txt crlf escapes
CAF\xc3\x89 \xe6\x97\xa5\xff
X-t-\xc3\xa8-
=== exit 0
