# APCHKWIN: the hit list of the checks.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APCHKWIN 22 78
text 5 72 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field chk_number 7 2 10 char
field chk_date 7 16 10 date
field pay2name 7 29 25 char
field amount 7 58 12 decimal
field total_pages 7 72 5 smallint
array s_tbl 15 chk_number chk_date pay2name amount total_pages
