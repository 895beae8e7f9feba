form f 5 20
field a 2 1 5 char
array s 2147483647 a
