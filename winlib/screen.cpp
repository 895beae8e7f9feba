// Screen state, window table and video start-up: the library's global records, the set-up that
// fills them from the video hardware, the choice of the memory that cells are written to, and
// VideoCopy, the one copy through which every cell reaches that memory.
//
// Divisions: the records; the allocation point; clipped cell copies; set-up; VideoCopy and the
// BIOS video mode.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "winlib/internal.h"

// ---------------------------------------------------------------------------------------------
// The records (zero at program start)
// ---------------------------------------------------------------------------------------------

ScreenState screen_state{};
WindowRecord window_table[kMaxWindows + 1]{};
OffscreenSave offscreen_save{};

namespace winlib_detail {

WindowImage window_images[kMaxWindows + 1];

namespace {
winlib_test::AllocationHook allocation_hook;
}  // namespace

// ---------------------------------------------------------------------------------------------
// The allocation point
// ---------------------------------------------------------------------------------------------

std::unique_ptr<pc::Byte[]> allocate(winlib_test::Allocation kind, std::size_t bytes) {
    if (allocation_hook && !allocation_hook(kind, bytes)) return nullptr;
    return std::unique_ptr<pc::Byte[]>(new (std::nothrow) pc::Byte[bytes == 0 ? 1 : bytes]());
}

void release_image(int id) {
    if (id < 0 || id > kMaxWindows) return;
    window_images[id] = WindowImage{};
    window_table[id].saved_image = nullptr;
}

void release_all_images() {
    for (int id = 0; id <= kMaxWindows; ++id) release_image(id);
}

// ---------------------------------------------------------------------------------------------
// Clipped cell copies
// ---------------------------------------------------------------------------------------------

int window_width() { return screen_state.win_right - screen_state.win_left + 1; }
int window_height() { return screen_state.win_bottom - screen_state.win_top + 1; }

namespace {

// Clips a run of cells on one screen row; returns the byte offset in display_buffer, or -1 when
// nothing of it lies on the screen. first and count are adjusted to the part that does.
long clip_run(int row, int& col, int& first, int& count) {
    first = 0;
    if (screen_state.display_buffer == nullptr || row < 1 || row > screen_state.screen_rows)
        return -1;
    if (col < 1) {
        first = 1 - col;
        count -= first;
        col = 1;
    }
    count = std::min(count, screen_state.screen_cols - col + 1);
    if (count <= 0) return -1;
    return (static_cast<long>(row - 1) * screen_state.screen_cols + (col - 1)) * 2;
}

}  // namespace

void put_cells(int row, int col, const pc::Byte* cells, int count) {
    int first = 0;
    const long offset = clip_run(row, col, first, count);
    if (offset < 0) return;
    VideoCopy(cells + static_cast<std::ptrdiff_t>(first) * 2, screen_state.display_buffer + offset,
              static_cast<std::uint16_t>(count * 2));
}

void get_cells(int row, int col, pc::Byte* cells, int count) {
    int first = 0;
    const long offset = clip_run(row, col, first, count);
    if (offset < 0) return;
    VideoCopy(screen_state.display_buffer + offset, cells + static_cast<std::ptrdiff_t>(first) * 2,
              static_cast<std::uint16_t>(count * 2));
}

}  // namespace winlib_detail

void winlib_test::set_allocation_hook(AllocationHook hook) {
    winlib_detail::allocation_hook = std::move(hook);
}

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

void InitVideo() {
    // A set-up starts a fresh stack: whatever an earlier stack or drawing still holds goes.
    winlib_detail::release_all_images();
    winlib_detail::drop_offscreen();

    ScreenState& s = screen_state;
    GetVideoMode(s.display_mode, s.display_page);
    if (s.display_mode == 0) SetVideoMode(2);
    if (s.display_mode == 1) SetVideoMode(3);
    if (s.display_mode == 2 || s.display_mode == 3 || s.display_mode == 7) {
        s.normal_attr = 0x07;
        s.reverse_attr = 0x70;
    }
    s.cur_attr = s.normal_attr;
    pc::Machine& m = pc::machine();
    s.display_buffer = s.display_mode == 7 ? m.mono_memory() : m.colour_memory();
    s.screen_rows = 25;
    s.screen_cols = 80;
    s.track_cursor = 1;
    s.caps_highlight = 0;
    s.window_depth = 0;
    s.cur_window = 0;
    s.snow_check = (HasEgaBios() == 0 && s.display_mode != 7) ? 1 : 0;
    s.win_top = 1;
    s.win_bottom = s.screen_rows;
    s.win_left = 1;
    s.win_right = s.screen_cols;
}

void InitWindowTable() {
    winlib_detail::release_all_images();
    ScreenState& s = screen_state;
    WindowRecord& w = window_table[0];
    const pc::CursorInfo cursor =
        pc::machine().bios_get_cursor(static_cast<pc::Byte>(s.display_page));
    w.bordered = 0;
    w.cursor_x = static_cast<std::int16_t>(cursor.col + 1);
    w.cursor_y = static_cast<std::int16_t>(cursor.row + 1);
    w.cursor_start = cursor.start;
    w.cursor_end = cursor.end;
    w.win_top = 1;
    w.win_bottom = s.screen_rows;
    w.win_left = 1;
    w.win_right = s.screen_cols;
    w.text_attr = s.normal_attr;
    for (int i = 0; i <= kMaxWindows; ++i) s.window_stack[i] = static_cast<std::uint16_t>(i);
}

void GetShadowBuffer() {
    pc::Byte* address = screen_state.display_buffer;
    pc::machine().bios_video_buffer(address);
    if (address != screen_state.display_buffer) screen_state.display_buffer = address;
}

std::uint16_t HasEgaBios() {
    // Only an EGA or later BIOS overwrites CX (feature bits and switch settings).
    std::uint16_t bx = 0xFF10;
    std::uint16_t cx = 0xFFFF;
    pc::machine().bios_ega_info(bx, cx);
    return cx == 0xFFFF ? 0 : 1;
}

void LoadWindowBounds() {
    const int id = screen_state.cur_window <= kMaxWindows ? screen_state.cur_window : 0;
    const WindowRecord& w = window_table[id];
    screen_state.win_top = w.win_top;
    screen_state.win_bottom = w.win_bottom;
    screen_state.win_left = w.win_left;
    screen_state.win_right = w.win_right;
}

// ---------------------------------------------------------------------------------------------
// VideoCopy and the BIOS video mode
// ---------------------------------------------------------------------------------------------

void VideoCopy(const pc::Byte* source, pc::Byte* destination, std::uint16_t bytes) {
    if (bytes == 0) return;
    if (screen_state.snow_check != 1) {
        std::memmove(destination, source, bytes);
        return;
    }
    // Copy only during vertical retrace, with the video signal switched off, so that a CGA
    // shows no snow: wait for the end of a retrace under way, then for the start of the next.
    pc::Machine& m = pc::machine();
    const pc::Byte mode_control = *m.memory(pc::kBiosModeControl);
    while (m.port_in(pc::kPortCgaStatus) & pc::kStatusRetraceBit) {
    }
    while (!(m.port_in(pc::kPortCgaStatus) & pc::kStatusRetraceBit)) {
    }
    m.port_out(pc::kPortCgaModeCtrl, mode_control & 0x37);
    std::memmove(destination, source, bytes);
    m.port_out(pc::kPortCgaModeCtrl, mode_control);
}

void SetVideoMode(std::uint16_t mode) {
    pc::machine().bios_set_mode(static_cast<pc::Byte>(mode));
    screen_state.display_mode = mode;
}

void GetVideoMode(std::uint16_t& mode, std::uint16_t& page) {
    const pc::ModeInfo info = pc::machine().bios_get_mode();
    mode = info.mode;
    page = info.page;
}
