# `set all` lists every option in table order, column by column, in as many columns (at most
# five) as fit: two columns need 59 characters here, which fits a screen of 61 columns but
# not one of 60, where one column is left. A number is padded to three places, a string value
# longer than 17 characters shows its first 14 and "...", and an entry is padded only when
# the entry one column to its right exists (or would be the first one past the end).
=== file tamzo.rc
set dir=.
=== env
COMSPEC=/bin/sh
LC_ALL=C.UTF-8
=== args
-e
=== stdin
set co=61 para=ABCDEFGHIJKLMNOPQRSTU
set all
set co=60
set all
q
=== only full
=== stdout escapes
"[NO FILE]"  0 lines, 0 chars
noautoindent                 nonovice                        
autoprint                    nonumber
autotab                      paragraphs="ABCDEFGHIJKLMN..."
noautowrite                  pcbios
nobeautify                   prompt
cc="cc -c"                   noreadonly
nocharattr                   remap
columns=61                   report=5  
nodigraph                    noruler
directory="."                scroll=11 
noedcompatible               sections="NHSHSSSEse"
equalprg="fmt"               shell="/bin/sh"
errorbells                   noshowmatch
noexrc                       noshowmode
exrefresh                    shiftwidth=8  
noflash                      sidescroll=8  
flipcase="\x87\x80\x81\x9a\x82\x90\x84\x8e\x86\x8f\x91\x92\x94\x99\xa4\xa5"  sync
nohideformat                 tabstop=8  
noignorecase                 taglength=0  
noinputmode                  term="pcbios"
keytime=2                    noterse
keywordprg="man"             notextmode
lines=25                     timeout
nolist                       undolevels=1000
magic                        utf8
make="make"                  window=24 
mesg                         wrapmargin=0  
nomodelines                  wrapscan
more                         nowriteany
noautoindent                    
autoprint
autotab
noautowrite
nobeautify
cc="cc -c"
nocharattr
columns=60 
nodigraph
directory="."
noedcompatible
equalprg="fmt"
errorbells
noexrc
exrefresh
noflash
flipcase="\x87\x80\x81\x9a\x82\x90\x84\x8e\x86\x8f\x91\x92\x94\x99\xa4\xa5"
nohideformat
noignorecase
noinputmode
keytime=2  
keywordprg="man"
lines=25 
nolist
magic
make="make"
mesg
nomodelines
more
nonovice
nonumber
paragraphs="ABCDEFGHIJKLMN..."
pcbios
prompt
noreadonly
remap
report=5  
noruler
scroll=11 
sections="NHSHSSSEse"
shell="/bin/sh"
noshowmatch
noshowmode
shiftwidth=8  
sidescroll=8  
sync
tabstop=8  
taglength=0  
term="pcbios"
noterse
notextmode
timeout
undolevels=1000
utf8
window=24 
wrapmargin=0  
wrapscan
nowriteany
