# APSTMWIN: the hit list of the statements.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APSTMWIN 22 78
text 5 67 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field cust_name 7 6 25 char
field cust_numb 7 38 10 char
field stmt_date 7 54 10 date
field total_pages 7 67 5 smallint
array s_tbl 15 cust_name cust_numb stmt_date total_pages
