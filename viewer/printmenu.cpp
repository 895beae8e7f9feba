// The print menu and its dialogs: the printer picker over print_def, the overlay switch, the
// destination, the page range and the fax notice.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t print_overlay = 1;
std::string  out_device = "PRN";
std::int16_t to_file = 0;
std::int16_t append_mode = 0;
std::int32_t print_from = 1;
std::int32_t print_to = 1;
std::int16_t print_line = 0;

std::array<sql::Char<20>, 6> picker_names;
std::array<sql::Char<70>, 6> picker_setups;
std::int16_t picker_total = 0;
std::int16_t picker_shown = 0;
std::int16_t picker_row = 1;
std::int16_t picker_pos = 1;

void PrintMenu() {}
void DrawPrintMenu() {}
void SelectPrinter() {}
void PrnListFirst() {}
void PrnListLast() {}
void PrnListUp() {}
void PrnListDown() {}
void PrnListPageUp() {}
void PrnListPageDown() {}
void PrnListDraw() {}
void PrnListFetch(std::int16_t /*position*/, std::int16_t /*entry*/) {}
void ClearListMsg() {}
void NoMoreRecords() {}
void ToggleOverlay() {}
void SelectDestination() {}
void SelectPageRange() {}
void FaxDocument() {}
