# A carriage return in the replacement splits the line; the range end moves down with the added
# lines, so the last line of the range is still substituted. The command comes from a sourced
# file, where a carriage return not followed by a line feed stays in the command.
=== args
-e notes
=== file notes crlf
a,b
c,d
e,f
=== file cmds escapes
1,2s/,/\r/
=== stdin
source cmds
w
q
=== expect-file notes crlf
a
b
c
d
e,f
=== exit 0
