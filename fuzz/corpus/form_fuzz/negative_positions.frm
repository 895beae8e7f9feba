form f 5 20
text -2147483648 -2147483648 "x"
field b 1 -5 10 date
