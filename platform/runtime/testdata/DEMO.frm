# A small form for the run-time's tests and its demo: three criteria fields and a hit list
# of five records.
form demo 14 60
text 1 1 "Enter criteria, then press <F10>."
text 3 2 "Number:"
field number 3 12 8 integer
text 4 2 "Name:"
field name 4 12 20 char
text 5 2 "Date:"
field inv_date 5 12 10 date
text 7 2 "Number   Name                 Date"
field l_number 8 2 8 integer
field l_name 8 11 20 char
field l_date 8 32 10 date
array s_tbl 5 l_number l_name l_date
text 14 1 "A \"quoted\" word and a \\ backslash"
