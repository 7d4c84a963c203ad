# A function-key label maps the sequence that the terminal sends for that key; a key the
# terminal does not describe ("#12" is "#2": the number counts modulo 10) is reported with its label and nothing is mapped: a failure, which ends the script.
=== env escapes
TERM=mine
TERMCAP=mine:up=\\E[A:cm=\\E[%i%d;%dH:ce=\\E[K:cl=\\E[2J:li#25:co#80:k2=#<:s3=#V:
=== args
-e notes
=== file notes crlf
one
=== stdin
map #1 x
=== stdin
map! #2a w
=== stdin
map #2 y
map #3s z
map #12 q
map
q
=== stdout contains
This terminal has no #1 key
This terminal has no #2a key
#2      #<       q
#3s     #V       z
=== exit 1 1 0
