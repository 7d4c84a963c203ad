# The tag stack keeps the last 20 places: after 22 jumps, 20 pops go back through them, the
# latest first, and the 21st finds the stack empty, which ends the script (status 1).
=== args
-e f.txt
=== file f.txt
L1
L2
L3
L4
L5
L6
L7
L8
L9
L10
L11
L12
L13
L14
L15
L16
L17
L18
L19
L20
L21
L22
L23
L24
L25
=== file tags
t1	f.txt	1
t2	f.txt	2
t3	f.txt	3
t4	f.txt	4
t5	f.txt	5
t6	f.txt	6
t7	f.txt	7
t8	f.txt	8
t9	f.txt	9
t10	f.txt	10
t11	f.txt	11
t12	f.txt	12
t13	f.txt	13
t14	f.txt	14
t15	f.txt	15
t16	f.txt	16
t17	f.txt	17
t18	f.txt	18
t19	f.txt	19
t20	f.txt	20
t21	f.txt	21
t22	f.txt	22
=== stdin
25
ta t1
ta t2
ta t3
ta t4
ta t5
ta t6
ta t7
ta t8
ta t9
ta t10
ta t11
ta t12
ta t13
ta t14
ta t15
ta t16
ta t17
ta t18
ta t19
ta t20
ta t21
ta t22
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
pop
q
=== stdout
"f.txt"  25 lines, 91 chars
L25
L1
L2
L3
L4
L5
L6
L7
L8
L9
L10
L11
L12
L13
L14
L15
L16
L17
L18
L19
L20
L21
L22
L21
L20
L19
L18
L17
L16
L15
L14
L13
L12
L11
L10
L9
L8
L7
L6
L5
L4
L3
L2
Tag stack is empty
=== stderr
line 44: Tag stack is empty
=== exit 1
