# "-R" makes the file read-only: a plain write is refused (a failure:
# the script ends there, status 1) and the file stays as it was.
=== args
-e -R notes
=== file notes crlf
alpha
beta
=== stdin
1d
w
=== expect-file notes crlf
alpha
beta
=== stdout contains
"notes" [READONLY] -- NOT WRITTEN
=== stderr
line 2: "notes" [READONLY] -- NOT WRITTEN
=== exit 1
