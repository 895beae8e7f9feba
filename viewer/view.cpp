// The viewer's entry and what every step of the viewer shares: the start-up in its fixed order,
// the abort flag, the message box, the critical-error handler and three small routines.
#include <cstdarg>
#include <cstdio>

#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t abort_flag = 0;
std::int16_t hard_error = 0;
std::string  msg_text;
std::string  msg_exit;
std::string  msg_prompt;

std::string Sprintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

int ODView(int /*nargs*/) { return 0; }

void InitView() {}

pc::CriticalAction HardErrorHandler(const pc::CriticalError& error) {
    hard_error = static_cast<std::int16_t>(error.error_code);
    return pc::CriticalAction::Fail;
}

std::int16_t MessageWindow(std::string_view first, std::string_view second, pc::Byte border_attr,
                           pc::Byte text_attr) {
    const int d = static_cast<int>(first.size() > second.size() ? first.size() : second.size());
    OpenWindow(static_cast<std::int16_t>((screen_state.screen_cols - d - 6) / 2),
               static_cast<std::int16_t>(screen_state.screen_rows / 2 - 3),
               static_cast<std::int16_t>(d + 4), 4, kSingleBorder, "", border_attr, text_attr);
    WinPrintAt(static_cast<std::int16_t>((d - static_cast<int>(first.size()) + 4) / 2), 2, first);
    WinPrintAt(static_cast<std::int16_t>((d - static_cast<int>(second.size()) + 4) / 2), 3, second);
    RingBell();
    const std::int16_t key = pc::machine().dos_read_key();
    CloseWindow();
    screen_state.cur_attr = screen_state.normal_attr;
    return key;
}

void SetAbort(std::int16_t flag) { abort_flag = flag != 0 ? 1 : 0; }

void WaitSeconds(std::int32_t seconds) {
    pc::Machine& m = pc::machine();
    const std::int64_t start = m.time_seconds();
    while (m.time_seconds() - start < seconds) {
    }
}

void TrimRight(std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

void RingBell() {
    pc::File& out = pc::machine().standard_output();
    out.write(std::string_view("\a", 1));
    out.flush();
}
