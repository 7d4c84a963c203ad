# A line of any length goes to a filter whole: a line of 10,240 bytes goes through "cat" and
# comes back whole, and wc then counts every byte of it.
=== args
-e notes
=== file notes
0123456789
=== stdin
%t$
%t$
%t$
%t$
%t$
%t$
%t$
%t$
%t$
%t$
%j!
$a
short
.
1,$!cat
1,$!wc -c
w two
q!
=== expect-file two
10247
=== exit 0
