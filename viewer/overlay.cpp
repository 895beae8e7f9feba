// The form overlay, the composed page and its display: the overlay read once per view, each page
// laid on a copy of it, and the composed page drawn from a scroll position.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::unique_ptr<pc::File> form_file;
TextPage     form_lines{};
std::int16_t form_line_count = 0;
TextPage     screen_page{};

void OpenFrmFile() {}
void ReadForm() {}
void ComposePage() {}
void DisplayPage(std::int16_t /*left*/, std::int16_t /*top*/) {}
