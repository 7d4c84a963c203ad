# With utf8 on, a byte from the script that starts no UTF-8 character is kept as that byte, in
# typed text as in patterns and replacements: 0xFF, a lone continuation byte 0x80 and a sequence
# cut short (E6 97 before an ASCII letter) are stored as they came, a pattern of 0xFF finds the
# byte in the text and a replacement of 0xFE writes it.
=== env
LC_ALL=C.UTF-8
=== args
-e notes.txt
=== file notes.txt escapes
x
y\xff
=== stdin escapes
1a
q\xffr\x80\xe6\x97z \xc3\xa9
.
3s/\xff/Z/
3s/y/\xfe/
w
q
=== expect-file notes.txt escapes
x
q\xffr\x80\xe6\x97z \xc3\xa9
\xfeZ
=== exit 0
