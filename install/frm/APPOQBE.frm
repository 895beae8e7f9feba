# APPOQBE: the criteria form of the purchase orders.
# Row 1 holds the prompt; the application description stands at row 5, column 24, and
# the column captions at row 9 and every second row below, at columns 1 and 37; each
# criteria field lies under its caption. The last row is the message line.
form APPOQBE 20 78
text 4 24 "Sequence number:"
field app_seq 4 41 6 smallint
text 8 1 "------------------------------------------------------------------------------"
field po_number 10 1 30 char
field vend_name 10 37 30 char
field vend_numb 12 1 30 char
field po_date 12 37 30 date
text 13 1 "Disk Label"
field od_label 14 1 30 char
text 13 37 "Filing Date"
field od_date 14 37 30 date
