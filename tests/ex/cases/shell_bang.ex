# ":!cmd" runs the command without touching the text; ":!!" and ":!!x" repeat the previous one
# unchanged; a command of 79 characters or more runs but is not remembered; before any command
# "!!" has nothing to repeat (a failure, which ends the script: status 1); modified text draws a warning.
=== args
-e notes
=== file notes crlf
one
=== stdin
!!
=== stdin
!echo first
!!
!!x
!echo 0123456789012345678901234567890123456789012345678901234567890123456789 long
!!
s/one/two/
!echo changed
sh
q!
=== stdout
"notes"  1 line, 5 chars
No previous shell command to substitute for '!'
"notes"  1 line, 5 chars
first
first
first
0123456789012345678901234567890123456789012345678901234567890123456789 long
first
two
Warning: "notes" has been modified but not yet saved
changed
=== expect-file notes crlf
one
=== exit 1 0
