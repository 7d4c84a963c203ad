# The refusals of the global command: nesting, a missing delimiter, an empty pattern, and a
# pattern error. A refused nested global stops the outer walk after the first line. Each is
# a failure of the global command, which ends the script (status 1).
=== args
-e notes
=== file notes crlf
xy
xy
plain
=== stdin
g/x/g/y/d
=== stdin
g x
=== stdin
g//d
=== stdin
v//d
=== stdin
g/\(/d
=== stdout contains
Can't nest global commands.
Usage: g /regular expression/ command
Can't use empty regular expression with 'g' command
Can't use empty regular expression with 'v' command
RE error: Not enough \)s
=== stderr
line 1: Can't nest global commands.
line 1: Usage: g /regular expression/ command
line 1: Can't use empty regular expression with 'g' command
line 1: Can't use empty regular expression with 'v' command
line 1: RE error: Not enough \)s
=== expect-file notes unchanged
=== exit 1
