// Fuzz target of the overlay reader and the page composition: an overlay of any bytes read as
// the viewer reads it, a page of any bytes laid on it at any row and column offset, and the
// composed page drawn from any scroll position, with and without a highlighted hit. The overlay
// must be taken (1 to 80 lines of at most 160 characters) or refused with both files closed;
// nothing may be written outside the composed page or the screen.
//
// Input: bytes 0 to 7 are row_offset, col_offset, the left column and the top line (16-bit
// little-endian each); byte 8 bit 0 the ruler; the rest is the overlay, then, after the first
// two bytes FE FE, the page (in the plain form).
#include <cstring>

#include "fuzz/viewer_fuzz_support.h"

namespace {

std::int16_t word(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static viewer_fuzz::FuzzMachine machine;
    using viewer_fuzz::require;
    if (size < 9) return 0;
    row_offset = word(data);
    col_offset = word(data + 2);
    const std::int16_t left = word(data + 4);
    const std::int16_t top = word(data + 6);
    ruler_on = data[8] & 1;
    const std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
    const std::size_t split = rest.find("\xFE\xFE");
    const std::string_view overlay = rest.substr(0, split);
    const std::string_view page =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 2);
    compress = "N";

    machine.put_file("FORM.FOV", std::span(reinterpret_cast<const std::uint8_t*>(overlay.data()),
                                           overlay.size()));
    machine.put_file("PAGE.ODT",
                     std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    int error = 0;
    page_file =
        pc::machine().open("E:\\PAGE.ODT", pc::OpenMode::Read, pc::Translation::Binary, error);
    require(page_file != nullptr);
    form_path = "E:\\FORM.FOV";
    abort_flag = 0;
    OpenFrmFile();
    require(abort_flag == 0);
    ReadForm();
    require(form_file == nullptr);
    if (abort_flag != 0) {
        require(page_file == nullptr);
        return 0;
    }
    require(form_line_count >= 1 && form_line_count <= kPageLines);
    ReadPage();
    if (abort_flag == 0) {
        ComposePage();
        const std::size_t width = std::strlen(screen_page[0].data());
        for (int r = 0; r < kPageLines; ++r) {
            const TextLine& row = screen_page[static_cast<std::size_t>(r)];
            viewer_fuzz::require_line(row);
            require(std::strlen(row.data()) == (r < form_line_count ? width : 0));
        }
        cur_page = 1;
        page_count = 1;
        DisplayPage(left, top);
        DisplayHit(top, static_cast<std::int16_t>(left));
    }
    page_file.reset();
    return 0;
}
