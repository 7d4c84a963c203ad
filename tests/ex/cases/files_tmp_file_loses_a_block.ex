# When the temporary file cannot take a block (here: the file-size limit, while the file loads),
# the store does not hold the whole text, and says so: a failure, which ends the script before its first
# line (status 1). Nothing is written and the file on disk keeps all its lines. (That such a
# text is written nowhere is in the text store's unit tests.)
=== limit fsize 10240
=== file victim.txt
line 000 of the victim file, which must survive the write
line 001 of the victim file, which must survive the write
line 002 of the victim file, which must survive the write
line 003 of the victim file, which must survive the write
line 004 of the victim file, which must survive the write
line 005 of the victim file, which must survive the write
line 006 of the victim file, which must survive the write
line 007 of the victim file, which must survive the write
line 008 of the victim file, which must survive the write
line 009 of the victim file, which must survive the write
line 010 of the victim file, which must survive the write
line 011 of the victim file, which must survive the write
line 012 of the victim file, which must survive the write
line 013 of the victim file, which must survive the write
line 014 of the victim file, which must survive the write
line 015 of the victim file, which must survive the write
line 016 of the victim file, which must survive the write
line 017 of the victim file, which must survive the write
line 018 of the victim file, which must survive the write
line 019 of the victim file, which must survive the write
line 020 of the victim file, which must survive the write
line 021 of the victim file, which must survive the write
line 022 of the victim file, which must survive the write
line 023 of the victim file, which must survive the write
line 024 of the victim file, which must survive the write
line 025 of the victim file, which must survive the write
line 026 of the victim file, which must survive the write
line 027 of the victim file, which must survive the write
line 028 of the victim file, which must survive the write
line 029 of the victim file, which must survive the write
line 030 of the victim file, which must survive the write
line 031 of the victim file, which must survive the write
line 032 of the victim file, which must survive the write
line 033 of the victim file, which must survive the write
line 034 of the victim file, which must survive the write
line 035 of the victim file, which must survive the write
line 036 of the victim file, which must survive the write
line 037 of the victim file, which must survive the write
line 038 of the victim file, which must survive the write
line 039 of the victim file, which must survive the write
line 040 of the victim file, which must survive the write
line 041 of the victim file, which must survive the write
line 042 of the victim file, which must survive the write
line 043 of the victim file, which must survive the write
line 044 of the victim file, which must survive the write
line 045 of the victim file, which must survive the write
line 046 of the victim file, which must survive the write
line 047 of the victim file, which must survive the write
line 048 of the victim file, which must survive the write
line 049 of the victim file, which must survive the write
line 050 of the victim file, which must survive the write
line 051 of the victim file, which must survive the write
line 052 of the victim file, which must survive the write
line 053 of the victim file, which must survive the write
line 054 of the victim file, which must survive the write
line 055 of the victim file, which must survive the write
line 056 of the victim file, which must survive the write
line 057 of the victim file, which must survive the write
line 058 of the victim file, which must survive the write
line 059 of the victim file, which must survive the write
line 060 of the victim file, which must survive the write
line 061 of the victim file, which must survive the write
line 062 of the victim file, which must survive the write
line 063 of the victim file, which must survive the write
line 064 of the victim file, which must survive the write
line 065 of the victim file, which must survive the write
line 066 of the victim file, which must survive the write
line 067 of the victim file, which must survive the write
line 068 of the victim file, which must survive the write
line 069 of the victim file, which must survive the write
line 070 of the victim file, which must survive the write
line 071 of the victim file, which must survive the write
line 072 of the victim file, which must survive the write
line 073 of the victim file, which must survive the write
line 074 of the victim file, which must survive the write
line 075 of the victim file, which must survive the write
line 076 of the victim file, which must survive the write
line 077 of the victim file, which must survive the write
line 078 of the victim file, which must survive the write
line 079 of the victim file, which must survive the write
line 080 of the victim file, which must survive the write
line 081 of the victim file, which must survive the write
line 082 of the victim file, which must survive the write
line 083 of the victim file, which must survive the write
line 084 of the victim file, which must survive the write
line 085 of the victim file, which must survive the write
line 086 of the victim file, which must survive the write
line 087 of the victim file, which must survive the write
line 088 of the victim file, which must survive the write
line 089 of the victim file, which must survive the write
line 090 of the victim file, which must survive the write
line 091 of the victim file, which must survive the write
line 092 of the victim file, which must survive the write
line 093 of the victim file, which must survive the write
line 094 of the victim file, which must survive the write
line 095 of the victim file, which must survive the write
line 096 of the victim file, which must survive the write
line 097 of the victim file, which must survive the write
line 098 of the victim file, which must survive the write
line 099 of the victim file, which must survive the write
line 100 of the victim file, which must survive the write
line 101 of the victim file, which must survive the write
line 102 of the victim file, which must survive the write
line 103 of the victim file, which must survive the write
line 104 of the victim file, which must survive the write
line 105 of the victim file, which must survive the write
line 106 of the victim file, which must survive the write
line 107 of the victim file, which must survive the write
line 108 of the victim file, which must survive the write
line 109 of the victim file, which must survive the write
line 110 of the victim file, which must survive the write
line 111 of the victim file, which must survive the write
line 112 of the victim file, which must survive the write
line 113 of the victim file, which must survive the write
line 114 of the victim file, which must survive the write
line 115 of the victim file, which must survive the write
line 116 of the victim file, which must survive the write
line 117 of the victim file, which must survive the write
line 118 of the victim file, which must survive the write
line 119 of the victim file, which must survive the write
line 120 of the victim file, which must survive the write
line 121 of the victim file, which must survive the write
line 122 of the victim file, which must survive the write
line 123 of the victim file, which must survive the write
line 124 of the victim file, which must survive the write
line 125 of the victim file, which must survive the write
line 126 of the victim file, which must survive the write
line 127 of the victim file, which must survive the write
line 128 of the victim file, which must survive the write
line 129 of the victim file, which must survive the write
line 130 of the victim file, which must survive the write
line 131 of the victim file, which must survive the write
line 132 of the victim file, which must survive the write
line 133 of the victim file, which must survive the write
line 134 of the victim file, which must survive the write
line 135 of the victim file, which must survive the write
line 136 of the victim file, which must survive the write
line 137 of the victim file, which must survive the write
line 138 of the victim file, which must survive the write
line 139 of the victim file, which must survive the write
line 140 of the victim file, which must survive the write
line 141 of the victim file, which must survive the write
line 142 of the victim file, which must survive the write
line 143 of the victim file, which must survive the write
line 144 of the victim file, which must survive the write
line 145 of the victim file, which must survive the write
line 146 of the victim file, which must survive the write
line 147 of the victim file, which must survive the write
line 148 of the victim file, which must survive the write
line 149 of the victim file, which must survive the write
line 150 of the victim file, which must survive the write
line 151 of the victim file, which must survive the write
line 152 of the victim file, which must survive the write
line 153 of the victim file, which must survive the write
line 154 of the victim file, which must survive the write
line 155 of the victim file, which must survive the write
line 156 of the victim file, which must survive the write
line 157 of the victim file, which must survive the write
line 158 of the victim file, which must survive the write
line 159 of the victim file, which must survive the write
line 160 of the victim file, which must survive the write
line 161 of the victim file, which must survive the write
line 162 of the victim file, which must survive the write
line 163 of the victim file, which must survive the write
line 164 of the victim file, which must survive the write
line 165 of the victim file, which must survive the write
line 166 of the victim file, which must survive the write
line 167 of the victim file, which must survive the write
line 168 of the victim file, which must survive the write
line 169 of the victim file, which must survive the write
=== args
-e victim.txt
=== stdin
1d
w
w copy.txt
q!
=== stdout contains
The temporary folder is full
"victim.txt" does not fit the temporary folder: only 0 lines loaded
=== stderr
before line 1: The temporary folder is full
=== expect-file victim.txt unchanged
=== expect-file copy.txt missing
=== expect-file part.txt missing
=== exit 1
