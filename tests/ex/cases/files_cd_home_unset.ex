# cd with no name and HOME unset.
=== env
-HOME
=== args
-e notes
=== file notes crlf
one
=== stdin
cd
q
=== stdout contains
environment variable $HOME not set
=== stderr
line 1: environment variable $HOME not set
=== exit 1
