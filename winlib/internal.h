// What the divisions of the window library share and the callers never see: the owners of the
// heap buffers, the allocation point that tests can make fail, and the clipped cell copies
// through which every division reaches display_buffer.
#pragma once

#include <cstddef>
#include <memory>

#include "winlib/winlib.h"

namespace winlib_detail {

// Allocates a buffer of the library; nullptr when the test hook refuses or the heap is full.
std::unique_ptr<pc::Byte[]> allocate(winlib_test::Allocation kind, std::size_t bytes);

// The image a window holds while it is covered (mirrored in window_table[id].saved_image).
struct WindowImage {
    std::unique_ptr<pc::Byte[]> cells;  // rows x cols cells of two bytes
    int rows = 0;
    int cols = 0;
};
extern WindowImage window_images[kMaxWindows + 1];

// Releases a window's image and marks it none; ids outside the table are ignored.
void release_image(int id);
// Releases the images of every window (set-up).
void release_all_images();
// Ends an unfinished off-screen drawing without copying anything (set-up).
void drop_offscreen();

// Inner width W and height H of the current window (from the bounds in screen_state).
int window_width();
int window_height();

// Copies count cells to (from) display_buffer at screen column col, row row, clipped to the
// screen; one VideoCopy for what lies on the screen.
void put_cells(int row, int col, const pc::Byte* cells, int count);
void get_cells(int row, int col, pc::Byte* cells, int count);

}  // namespace winlib_detail
