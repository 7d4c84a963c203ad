# Refusals and reports: the usage line, a bad option, a failed substitution, the summary when the
# number of lines reaches "report", "~" before any replacement, pattern errors.
=== args
-e notes
=== file notes crlf
a a
a a
a a
a a
a a
none
=== stdin
1s/a/~/
s#a#b#
s/a/b/q
6s/a/b/
%s/\(/x/
%s/a/b/g
w
q
=== stdout contains
RE error: No prev text to substitute for ~
Usage: s/regular expression/new text/
Subst options are p, c, and g -- not q
Substitution failed
RE error: Not enough \)s
10 substitutions on 5 lines
=== expect-file notes crlf
b b
b b
b b
b b
b b
none
=== exit 0
