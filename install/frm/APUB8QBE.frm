# APUB8QBE: the criteria form of the UB-82 claims.
# Row 1 holds the prompt; the fields carry their own labels (the claims have no captions,
# no description and no sequence field). The last row is the message line.
form APUB8QBE 20 78
text 3 1 "------------------------------------------------------------------------------"
text 5 3 "Patient Number"
field pnumber 5 20 30 integer
text 6 3 "Patient Name"
field pname 6 20 30 char
text 7 3 "From Date"
field from_date 7 20 30 date
text 8 3 "Through Date"
field thru_date 8 20 30 date
text 9 3 "Approval Date"
field apprv_date 9 20 30 date
text 10 3 "Disk Label"
field od_label 10 20 30 char
text 11 3 "Filing Date"
field od_date 11 20 30 date
