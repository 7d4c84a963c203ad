# Visual keys from a pipe with utf8 on: "r", "f" and text entry take a byte that starts no UTF-8
# character as that byte, not as the code point of the same number.
=== env
LC_ALL=C.UTF-8
=== args
notes.txt
=== file notes.txt
abc
=== stdin escapes noeol
lr\xff0f\xffxA\x80\xe9\x1bZZ
=== expect-file notes.txt escapes
ac\x80\xe9
=== exit 0
