# map, unmap, abbreviate and unabbreviate: listing by mode, the split of the argument
# (control-V quotes a blank into the left side; typed, it takes two: the line reader keeps the
# second), function-key labels ("#0" and "#10" are one key), and removal by a missing right
# side, whichever of the two commands is used ("unmap u undone" defines u).
=== args
-e notes
=== file notes crlf
one
=== stdin escapes
map x dd
map! y hello there
map a\x16\x16 b c
map #1 :w
map #0 ZZ
map #10 yy
ab teh the
ab! foo bar
unmap u undone
map x
map
map!
ab
ab!
unmap u
unab teh
unmap y
map
map!
map! y
map!
ab
q
=== stdout escapes
"notes"  1 line, 5 chars
<Up>    #H       k
<Down>  #P       j
<Left>  #K       h
<Right> #M       l
<Home>  #G       ^
<End>   #O       $
<PageUp>#I       ^B
<PageDn>#Q       ^F
<Insert>#R       i
<Delete>#S       x
^<Left> #s       B
^<Right>#t       W
        a b      c
#1      #;       :w
#10     #D       yy
        u        undone
<Up>    #H       visual k
<Down>  #P       visual j
<Left>  #K       visual h
<Right> #M       visual l
<Home>  #G       visual ^
<End>   #O       visual $
<PageUp>#I       visual ^B
<PageDn>#Q       visual ^F
<Insert>#R       visual i
<Delete>#S       visual x
^<Left> #s       visual B
^<Right>#t       visual W
        y        hello there
teh      the
foo      bar
teh      the
foo      bar
<Up>    #H       k
<Down>  #P       j
<Left>  #K       h
<Right> #M       l
<Home>  #G       ^
<End>   #O       $
<PageUp>#I       ^B
<PageDn>#Q       ^F
<Insert>#R       i
<Delete>#S       x
^<Left> #s       B
^<Right>#t       W
        a b      c
#1      #;       :w
#10     #D       yy
<Up>    #H       visual k
<Down>  #P       visual j
<Left>  #K       visual h
<Right> #M       visual l
<Home>  #G       visual ^
<End>   #O       visual $
<PageUp>#I       visual ^B
<PageDn>#Q       visual ^F
<Insert>#R       visual i
<Delete>#S       visual x
^<Left> #s       visual B
^<Right>#t       visual W
        y        hello there
<Up>    #H       visual k
<Down>  #P       visual j
<Left>  #K       visual h
<Right> #M       visual l
<Home>  #G       visual ^
<End>   #O       visual $
<PageUp>#I       visual ^B
<PageDn>#Q       visual ^F
<Insert>#R       visual i
<Delete>#S       visual x
^<Left> #s       visual B
^<Right>#t       visual W
foo      bar
=== exit 0
