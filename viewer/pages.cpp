// Page reading and the page index: one page of the page file into the page buffer (blank runs
// expanded in the compressed form), the document's start, and where each of its pages begins.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

PageRecord PageBuffer{};
std::array<std::int32_t, kMaxPages> page_index{};
std::int32_t page_count = 0;

std::int16_t ReadPage() { return 0; }
void GotoDocStart() {}
void IndexPages() {}
