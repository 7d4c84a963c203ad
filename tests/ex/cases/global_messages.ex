# The refusals of the global command: nesting, a missing delimiter, an empty pattern, and a
# pattern error. A refused nested global stops the outer walk after the first line.
=== args
-e notes
=== file notes crlf
xy
xy
plain
=== stdin
g/x/g/y/d
g x
g//d
v//d
g/\(/d
w
q
=== stdout contains
Can't nest global commands.
Usage: g /regular expression/ command
Can't use empty regular expression with 'g' command
Can't use empty regular expression with 'v' command
RE error: Not enough \)s
=== expect-file notes crlf
xy
xy
plain
=== exit 0
