# APGRPQBE: the criteria form of the general reports.
# Row 1 holds the prompt; the application description stands at row 4, column 25, and
# the column captions at row 7 and every second row below, at columns 2 and 53; each
# criteria field lies under its caption. The last row is the message line.
form APGRPQBE 20 78
text 3 25 "Sequence number:"
field app_seq 3 42 6 smallint
text 6 1 "------------------------------------------------------------------------------"
field report_name 8 2 30 char
field acct_numb 8 53 26 char
field rpt_date 10 2 30 date
text 11 2 "Disk Label"
field od_label 12 2 30 char
text 11 53 "Filing Date"
field od_date 12 53 26 date
