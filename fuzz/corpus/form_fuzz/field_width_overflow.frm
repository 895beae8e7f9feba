form f 5 20
field a 1 1 2147483647 char
