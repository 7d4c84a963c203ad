# Refusals and reports: the usage line, a bad option, a failed substitution, the summary when the
# number of lines reaches "report", "~" before any replacement, pattern errors. Each refusal ends its
# script (status 1).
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
=== stdin
s#a#b#
=== stdin
s/a/b/q
=== stdin
6s/a/b/
=== stdin
%s/\(/x/
=== stdin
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
=== stderr
line 1: RE error: No prev text to substitute for ~
line 1: Usage: s/regular expression/new text/
line 1: Subst options are p, c, and g -- not q
line 1: Substitution failed
line 1: RE error: Not enough \)s
=== exit 1 1 1 1 1 0
