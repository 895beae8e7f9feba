// Off-screen drawing: between VirtualScreen(1) and VirtualScreen(0) every operation of the
// library draws into a whole-screen copy in memory, and the finished picture reaches the
// display in one block copy at the end, with the cursor placed once.
#include <algorithm>

#include "winlib/internal.h"

namespace {

std::unique_ptr<pc::Byte[]> offscreen_owner;  // owns offscreen_save.offscreen_buffer
std::size_t offscreen_bytes = 0;              // its size, fixed when drawing began

std::size_t screen_bytes() {
    return static_cast<std::size_t>(std::max<int>(screen_state.screen_rows, 0)) *
           static_cast<std::size_t>(std::max<int>(screen_state.screen_cols, 0)) * 2;
}

void release_offscreen() {
    offscreen_owner.reset();
    offscreen_bytes = 0;
    offscreen_save = OffscreenSave{};
}

}  // namespace

void winlib_detail::drop_offscreen() { release_offscreen(); }

void VirtualScreen(std::uint16_t on) {
    ScreenState& s = screen_state;
    OffscreenSave& o = offscreen_save;
    if (on == 1) {
        if (o.saved_display != nullptr) return;  // already drawing off-screen
        o.saved_track = s.track_cursor;
        s.track_cursor = 0;
        o.saved_snow = s.snow_check;
        o.saved_display = s.display_buffer;
        const std::size_t bytes = screen_bytes();
        offscreen_owner = winlib_detail::allocate(winlib_test::Allocation::OffscreenBuffer, bytes);
        if (!offscreen_owner) return;  // draw straight onto the display instead
        offscreen_bytes = bytes;
        o.offscreen_buffer = offscreen_owner.get();
        VideoCopy(s.display_buffer, o.offscreen_buffer, static_cast<std::uint16_t>(bytes));
        s.snow_check = 0;
        s.display_buffer = o.offscreen_buffer;
    } else if (on == 0) {
        if (o.saved_display == nullptr) return;
        s.snow_check = o.saved_snow;
        s.display_buffer = o.saved_display;
        if (o.offscreen_buffer != nullptr) {
            // The screen must keep its size while drawing; should it change, copy no more than
            // both the buffer and the display hold.
            const std::size_t bytes = std::min(offscreen_bytes, screen_bytes());
            VideoCopy(o.offscreen_buffer, s.display_buffer, static_cast<std::uint16_t>(bytes));
        }
        s.track_cursor = o.saved_track;
        const int id = s.cur_window <= kMaxWindows ? s.cur_window : 0;
        const WindowRecord& w = window_table[id];
        const std::int16_t x = w.cursor_x, y = w.cursor_y;
        SetCursorShape(w.cursor_start, w.cursor_end);
        GotoXY(x, y);
        release_offscreen();
    }
}
