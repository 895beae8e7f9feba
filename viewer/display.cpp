// Screen set-up and the display switch: the viewer's colours from DBCOLOR, the window library
// started on the whole screen, and the second display mode of QV_VGA.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t bg_color = 0;
std::int16_t fg_color = 7;
pc::Byte     window_attr = 0x0E;
pc::Byte     frame_attr = 0x0A;
pc::Byte     dialog_frame_attr = 0x0B;
pc::Byte     msg_text_attr = 0x0E;
pc::Byte     msg_frame_attr = 0x04;

std::int16_t start_mode = 3;
std::int16_t std_mode = 3, std_rows = 25, std_cols = 80;
std::int16_t alt_mode = 3, alt_rows = 25, alt_cols = 80;
std::int16_t std_active = 1;

void SetupScreen() {}
void SwitchDisplay() {}
std::int16_t ColorNumber(std::string_view /*name*/) { return 0; }
void SplitFields(std::string_view /*text*/, char /*separator*/, int /*n*/, std::string* /*fields*/) {}
std::int16_t HexToInt(std::string_view /*text*/) { return 0; }
std::int32_t HexToLong(std::string_view /*text*/) { return 0; }
