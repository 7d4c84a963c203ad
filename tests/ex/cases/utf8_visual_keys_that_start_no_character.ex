# Visual keys from a pipe with utf8 on: "r" and text entry take a byte that starts no UTF-8
# character as that byte, not as the code point of the same number.
=== env
LC_ALL=C.UTF-8
=== args
notes.txt
=== file notes.txt
abc
=== stdin escapes noeol
lr\xffA\x80\xe9\x1bZZ
=== expect-file notes.txt escapes
a\xffc\x80\xe9
=== exit 0
