# APCHKQBE: the criteria form of the checks.
# Row 1 holds the prompt; the application description stands at row 4, column 25, and
# the column captions at row 7 and every second row below, at columns 1 and 48; each
# criteria field lies under its caption. The last row is the message line.
form APCHKQBE 20 78
text 3 25 "Sequence number:"
field app_seq 3 42 6 smallint
text 6 1 "------------------------------------------------------------------------------"
field chk_number 8 1 30 char
field chk_date 8 48 30 date
field pay2name 10 1 30 char
field amount 10 48 30 decimal
text 11 1 "Disk Label"
field od_label 12 1 30 char
text 11 48 "Filing Date"
field od_date 12 48 30 date
