# APRPTWIN: the hit list of the report pages.
# Rows 1 to 3 hold the heading; rows 4 and 5 the column captions the program writes
# (here only the page count's own); the screen array s_tbl holds one hit-list row per
# record, from row 7. The last row is the message line.
form APRPTWIN 22 78
text 5 71 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field page_no 7 6 8 integer
field report_name 7 20 23 char
field acct_numb 7 44 10 char
field rpt_date 7 58 10 date
field total_pages 7 71 5 smallint
array s_tbl 15 page_no report_name acct_numb rpt_date total_pages
