form edge 25 80
text 25 80 "x"
field whole 1 1 80 char
field last 20 75 6 smallint
array s 6 last
