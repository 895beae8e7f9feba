// Printing: a range of pages (with or without the overlay), the highlighted line and the
// document's notes, to the printer device "PRN" or to a file.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

void PrintDocument() {}
void PrintNotes() {}
