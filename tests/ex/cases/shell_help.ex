# ":help" runs the keyword program on this editor's own manual page: the one beside the
# program in its build folder, given by its path as one shell word. "h" is enough to ask. A
# keyword program that fails is a failure of the command: the script ends there (status 1).
=== args
-e notes
=== file notes
x
=== stdin
set kp="head -1"
help
set kp="exit 3 ;"
h
q
=== stdout contains
.TH TAMZO 1
"exit 3 ;" could not show the manual page
=== stderr
line 4: "exit 3 ;" could not show the manual page
=== exit 1
