// The viewer's key loop, the key line on the last row and the help screen.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int32_t cur_page = 1;
std::int32_t page_step = 0;
std::int16_t left_col = 0;
std::int16_t top_line = 0;
std::int16_t ruler_on = 0;
std::int16_t has_notes = 0;

void ViewLoop() {}
void ShowKeyLine() {}
void HelpDisplay() {}
