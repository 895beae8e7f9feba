form f 3 10
field a 1 1 5 money
array
