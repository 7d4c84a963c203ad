# join: blanks between the joined parts (two after ".", "?" or "!"), leading blanks of the
# later lines dropped; "j!" joins without blanks; "j" on the last line is refused (ending the script,
# status 1).
=== args
-e notes
=== file notes crlf
a.
  b
c
x
	y
last
=== stdin
1,3j
2j!
w
q
=== stdin
$j
=== stdout contains
Nothing to join with this line
=== expect-file notes crlf
a.  b c
xy
last
=== exit 0 1
