# APGRPWIN: the hit list of the general reports.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APGRPWIN 22 78
text 5 74 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field report_name 7 2 40 char
field acct_numb 7 47 10 char
field rpt_date 7 64 10 date
field total_pages 7 75 4 integer
array s_tbl 15 report_name acct_numb rpt_date total_pages
