// Text search in the document shown: page by page from page 1, or on from the last hit.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::string  last_search;
std::int16_t hit_line = 0;
std::int32_t hit_page = 0;

void SearchText() {}
void DisplayHit(std::int16_t /*top*/, std::int16_t /*hit*/) {}
