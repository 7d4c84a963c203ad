# ":r !cmd" puts the command's output after the addressed line ("0r" before line 1); two lines
# stay below `report` and give no message; output of several 2047-byte pieces arrives whole and
# in order; output without a final newline still makes a line.
=== args
-e notes
=== file notes crlf
top
end
=== stdin
1r !printf 'a\nb\n'
0r !printf 'first'
w small
$r !seq 1 2000
$=
w big
q!
=== stdout
"notes"  2 lines, 10 chars
b
first
Wrote "small"  5 lines, 23 characters
2000 lines read from filter
2000
2005
Wrote "big"  2005 lines, 10916 characters
=== expect-file small crlf
first
top
a
b
end
