# "~", "$NAME" and "${NAME}" in the names of e, w, r, n, cd, so and mkexrc are expanded as the
# shell does, each into one name (a value with a blank stays one name); a backslash keeps them
# literal; an unset variable is refused, which ends the script (status 1).
=== mkdir home home/sub
=== env
HOME=$SCRATCH/home
TAMZO_SUB=sub
TAMZO_SPACED=my notes
-TAMZO_UNSET
=== file home/sub/in.txt
from home
=== file home/cmds
set sw=3
=== args
-e
=== stdin
e ~/sub/in.txt
w ~/out1
w $HOME/$TAMZO_SUB/out2
w ${HOME}/${TAMZO_SUB}out3
r ~/sub/in.txt
w! $TAMZO_SPACED
w \$HOME
w \~
so ~/cmds
mkexrc ~/saved.rc
cd! ~/sub
w here
n! $TAMZO_SPACED ~/out1
args
q!
=== stdin
e $TAMZO_UNSET/x
=== stdout contains
from home
Wrote "my notes"  2 lines, 20 characters
Wrote "$HOME"
Wrote "~"
[my\ notes]
=== stderr
line 1: environment variable $TAMZO_UNSET not set
=== expect-file home/out1
from home
=== expect-file home/sub/out2
from home
=== expect-file home/subout3
from home
=== expect-file "my notes"
from home
from home
=== expect-file $HOME
from home
from home
=== expect-file ~
from home
from home
=== expect-file home/sub/here
from home
from home
=== expect-file home/saved.rc
set shiftwidth=3  
=== exit 0 1
