# APRPTQBE: the criteria form of the report pages.
# Row 1 holds the prompt; the application description stands at row 4, column 25, and
# the column captions at row 8 and every second row below, at columns 1 and 31; each
# criteria field lies under its caption. The last row is the message line.
form APRPTQBE 20 78
text 3 25 "Sequence number:"
field app_seq 3 42 6 smallint
text 7 1 "------------------------------------------------------------------------------"
field page_no 9 1 29 integer
field report_name 9 31 30 char
field acct_numb 11 1 29 char
field rpt_date 11 31 30 date
text 12 1 "Disk Label"
field od_label 13 1 29 char
text 12 31 "Filing Date"
field od_date 13 31 30 date
