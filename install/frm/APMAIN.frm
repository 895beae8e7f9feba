# APMAIN: the main window of the seven retrieval programs.
# Line 1 carries the ring menus and line 2 the current item's description; the program writes
# the heading on rows 5 and 7; the prompts of the Output menu appear on row 11, the other
# prompts on row 19 and the notices on row 20. Rows 17 and 18 say how any of the menus is used.
form APMAIN 20 76
text 3 1 "----------------------------------------------------------------------------"
text 9 1 "----------------------------------------------------------------------------"
text 17 3 "Arrow keys or Space move, Enter or an item's first letter chooses."
text 18 3 "F1 explains the highlighted item."
