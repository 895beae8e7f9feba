form f 5 20
text 1 1 "not closed
