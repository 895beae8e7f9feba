form f 26 81
