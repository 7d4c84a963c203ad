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
"[NO FILE]"  1 line, 1 char
noautoindent                 more                            
autoprint                    nonovice
autotab                      nonumber
noautowrite                  paragraphs="ABCDEFGHIJKLMN..."
nobeautify                   pcbios
cc="cc -c"                   prompt
nocharattr                   noreadonly
columns=61                   remap
nodigraph                    report=5  
directory="."                noruler
noedcompatible               scroll=11 
equalprg="fmt"               sections="NHSHSSSEse"
errorbells                   shell="/bin/sh"
noexrc                       noshowmatch
exrefresh                    noshowmode
noflash                      shiftwidth=8  
flipcase="\x87\x80\x81\x9a\x82\x90\x84\x8e\x86\x8f\x91\x92\x94\x99\xa4\xa5"  sidescroll=8  
nohideformat                 sync
noignorecase                 tabstop=8  
noinputmode                  taglength=0  
keytime=2                    term="pcbios"
keywordprg="ref"             noterse
lines=25                     timeout
nolist                       utf8
magic                        window=24 
make="make"                  wrapmargin=0  
mesg                         wrapscan
nomodelines                  nowriteany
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
keywordprg="ref"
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
timeout
utf8
window=24 
wrapmargin=0  
wrapscan
nowriteany
