form f 5 20
text 1 2147483647 "x"
