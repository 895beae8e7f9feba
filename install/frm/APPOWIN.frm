# APPOWIN: the hit list of the purchase orders.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APPOWIN 22 78
text 5 71 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field po_number 7 6 10 char
field vend_name 7 20 22 char
field vend_numb 7 44 10 char
field po_date 7 58 10 date
field total_pages 7 71 5 smallint
array s_tbl 15 po_number vend_name vend_numb po_date total_pages
