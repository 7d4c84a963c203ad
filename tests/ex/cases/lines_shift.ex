# ">" and "<" by shiftwidth; an empty line is left alone; with autotab the new
# indentation uses tabs where a whole tab fits; "<" stops at column 0.
=== args
-e notes
=== file notes crlf
      six

x
  two
=== stdin
set sw=4 ts=8 autotab
1,2>
3>
set noautotab
3>
4<
w
q
=== expect-file notes escapes
\t  six\r
\r
        x\r
two\r
