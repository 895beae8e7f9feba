# APINVQBE: the criteria form of the invoices.
# Row 1 holds the prompt; the application description stands at row 4, column 25, and
# the column captions at row 7 and every second row below, at columns 1 and 34; each
# criteria field lies under its caption. The last row is the message line.
form APINVQBE 20 78
text 3 25 "Sequence number:"
field app_seq 3 42 6 smallint
text 6 1 "------------------------------------------------------------------------------"
field number 8 1 30 char
field cust_name 8 34 30 char
field cust_numb 10 1 30 char
field inv_date 10 34 30 date
field contact 12 1 30 char
text 13 1 "Disk Label"
field od_label 14 1 30 char
text 13 34 "Filing Date"
field od_date 14 34 30 date
