# ":make" shows and keeps what the program writes to its standard error too, and error lines that name
# files in folders are taken, as compilers of this host write them. A first word naming a
# folder is other output: it does not drop the current text.
=== args
-e main.c
=== mkdir build
=== file main.c crlf
int main;
=== file src/foo.c crlf
one
two
three
=== file build.sh
echo "build 3: entering"
echo "src/foo.c:2:5: error: oops" >&2
=== stdin
set make=sh
make build.sh
s/^/X/
w
q
=== stdout contains
sh build.sh
build 3: entering
src/foo.c:2:5: error: oops
"src/foo.c"  3 lines, 17 chars
line 2: error: oops
=== expect-file src/foo.c crlf
one
Xtwo
three
=== expect-file main.c unchanged
