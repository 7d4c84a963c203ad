# A filter whose input or capture file cannot be made (the `directory` folder is gone)
# changes nothing and says so; that ends the script (status 1). The start-up file makes the
# folder again for each run.
=== mkdir tmpd
=== args
-e notes
=== file tamzo.rc
!mkdir -p tmpd
set directory=tmpd
=== file notes crlf
one
two
three
=== stdin
!rm -r tmpd
1,2!cat
=== stdin
!rm -r tmpd
r !echo x
=== stdin
w same
q
=== stdout contains
Can't run "cat"
Can't run "echo x"
=== expect-file same crlf
one
two
three
=== exit 1 1 0
