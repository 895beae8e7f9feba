# APSTMQBE: the criteria form of the statements.
# Row 1 holds the prompt; the application description stands at row 4, column 25, and
# the column captions at row 8 and every second row below, at columns 1 and 47; each
# criteria field lies under its caption. The last row is the message line.
form APSTMQBE 20 78
text 3 25 "Sequence number:"
field app_seq 3 42 6 smallint
text 7 1 "------------------------------------------------------------------------------"
field cust_name 9 1 30 char
field cust_numb 9 47 30 char
field stmt_date 11 1 30 date
text 12 1 "Disk Label"
field od_label 13 1 30 char
text 12 47 "Filing Date"
field od_date 13 47 30 date
