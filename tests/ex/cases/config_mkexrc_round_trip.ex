# mkexrc writes what a start-up file set, quoted so that it reads back the same: blanks,
# bars, control characters, backslashes and double quotes in maps, abbreviations and option
# values, the visual flag, function-key labels and the user's digraphs. A line that would not
# run as one command (here a map too long for one command text) is left out and counted, a
# failure that ends the script. Lines end in LF; the next start reads the file back as it was,
# a Ctrl-V-quoted carriage return at a line's end included.
=== args
-e notes
=== file notes crlf
one
=== file tamzo.rc crlf escapes
set autoindent
set keywordprg="man -k \x5c"x\x5c""
set sections="a\x5c\x5cb\x16|c"
set shiftwidth=4  
map x dd
map \x16\r\x16  z
map a b\x16|c
map v visual dd
map! v visual dd
map #1 :w\x16\r
map! q \x16\x16
abbr teh the
abbr! foo bar\x16 baz
digraph! ae \xf8
=== stdin
set wm=7
unmap x
map L xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
mkexrc
q
=== stdin
map
map!
q
=== stdout contains
1 line left out: too long or unreadable in a start-up file
Configuration saved to "tamzo.rc"
        ^M       z
        a        b|c
        v        dd
#1      #;       :w^M
        v        visual dd
        q        ^V
=== stderr
line 4: 1 line left out: too long or unreadable in a start-up file
=== expect-file tamzo.rc escapes
set autoindent
set keywordprg="man -k \x5c"x\x5c""
set sections="a\x5c\x5cb\x16|c"
set shiftwidth=4  
set wrapmargin=7  
map \x16\r\x16  z
map a b\x16|c
map v visual dd
map! v visual dd
map #1 :w\x16\r
map! q \x16\x16
abbr teh the
abbr! foo bar\x16 baz
digraph! ae \xf8
=== exit 1 0
