# Flags end at the first name: "-R" after it is a second file name, and the first file stays
# writable.
=== args
-e notes -R
=== file notes crlf
alpha
beta
=== stdin
args
1d
w
q!
=== stdout contains
[notes] -R
=== expect-file notes crlf
beta
=== exit 0
