# APINVWIN: the hit list of the invoices.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APINVWIN 22 78
text 5 73 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field number 7 2 10 char
field cust_name 7 14 21 char
field cust_numb 7 36 10 char
field inv_date 7 48 10 date
field contact 7 59 12 char
field total_pages 7 73 5 smallint
array s_tbl 15 number cust_name cust_numb inv_date contact total_pages
