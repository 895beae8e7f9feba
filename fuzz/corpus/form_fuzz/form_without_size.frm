form f 0 -3
