# A filter whose input or capture file cannot be made (the `directory` folder is gone)
# changes nothing and says so.
=== mkdir tmpd
=== args
-e notes
=== file tamzo.rc
set directory=tmpd
=== file notes crlf
one
two
three
=== stdin
!rm -r tmpd
1,2!cat
r !echo x
!mkdir tmpd
w same
q
=== stdout contains
Can't run "cat"
Can't run "echo x"
=== expect-file same crlf
one
two
three
