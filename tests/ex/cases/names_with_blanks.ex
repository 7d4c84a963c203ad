# A name given on the command line is one name, whatever it holds; the argument list keeps it
# whole through args, n, N and rew, and shows a blank inside it after a backslash, the way it is
# typed in e, w and r. "%" hands it to a command as one quoted word; a wildcard's names come
# back whole.
=== args
-e "my notes.txt" -n "it's here.txt"
=== file "my notes.txt" crlf
alpha
=== file -n crlf
dash
=== file "it's here.txt" crlf
quote
=== stdin
args
w my\ copy.txt
n
args
N
rew
e my\ copy.txt
r it's\ here.txt
w
e #
r !printf '[\%s]\n' %
w my\ notes\ 2.txt
args *.txt
args
n!
f
q!
=== stdout
3 files to edit
"my notes.txt"  1 line, 7 chars
[my\ notes.txt] -n it's\ here.txt
Wrote "my copy.txt"  1 lines, 7 characters
"-n"  1 line, 6 chars
my\ notes.txt [-n] it's\ here.txt
"my notes.txt"  1 line, 7 chars
"my notes.txt"  1 line, 7 chars
"my copy.txt"  1 line, 7 chars
quote
Wrote "my copy.txt"  2 lines, 14 characters
"my notes.txt"  1 line, 7 chars
alpha
!printf '[%s]\n' 'my notes.txt'
[my notes.txt]
Wrote "my notes 2.txt"  2 lines, 23 characters
4 files to edit
it's\ here.txt my\ copy.txt my\ notes\ 2.txt my\ notes.txt
"it's here.txt"  1 line, 7 chars
quote
"it's here.txt"  1 lines,  line 1 [100%]
=== expect-file "my copy.txt" crlf
alpha
quote
=== expect-file "my notes 2.txt" crlf
alpha
[my notes.txt]
=== expect-file "my notes.txt" unchanged
=== expect-file -n unchanged
