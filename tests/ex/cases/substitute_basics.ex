# Groups, "&", "~", case escapes, empty matches with "g", and the "?" delimiter.
=== args
-e notes
=== file notes crlf
aab
word
abc
one two
keep
ab/ab
=== stdin
1s/\(a*\)b/[\1]&/
2s/word/\u&-\U&\E!/
3s/x*/-/g
4s?o?0?g
5s/keep/abc/
5s/abc/~~/
6s/\//|/g
w
q
=== expect-file notes crlf
[aa]aab
Word-WORD!
-a-b-c
0ne tw0
abcabc
ab|ab
=== exit 0
