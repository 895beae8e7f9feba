# APUB8WIN: the hit list of the UB-82 claims.
# Rows 1 to 3 hold the heading; the claims have no captions of their own, so rows 4 and 5
# carry the form's column titles; the screen array s_tbl holds one hit-list row per record,
# from row 7. The last row is the message line.
form APUB8WIN 22 78
text 4 2 "Patient"
text 5 2 "Number"
text 5 13 "Patient Name"
text 4 40 "From"
text 5 40 "Date"
text 4 51 "Through"
text 5 51 "Date"
text 4 62 "Approval"
text 5 62 "Date"
text 5 74 "Pages"
text 6 1 "------------------------------------------------------------------------------"
field pnumber 7 2 9 integer
field pname 7 13 25 char
field from_date 7 40 10 date
field thru_date 7 51 10 date
field apprv_date 7 62 10 date
field total_pages 7 74 5 smallint
array s_tbl 15 pnumber pname from_date thru_date apprv_date total_pages
