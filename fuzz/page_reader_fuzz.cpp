// Fuzz target of the page reader: a page file of any bytes, read in the plain or the compressed
// form from any document offset and for any page count, through the page index and page by page
// as the key loop moves. Every page read must store, line for line, what the simple reader that
// takes a byte at a time stores for a page beginning at the same position (viewer/
// simple_page_reader.h), and end where that one ends, which is where the index says the next
// page begins; a page that one refuses (80 lines) must end the view with the page file closed,
// and no other page may. The index stays within its 1700 entries.
//
// Input: byte 0 bit 0 selects the compressed form; byte 1 is od_doc_offset; bytes 2 and 3
// total_pages (little-endian, signed); the rest is the page file.
#include "fuzz/viewer_fuzz_support.h"
#include "viewer/simple_page_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static viewer_fuzz::FuzzMachine machine;
    using viewer_fuzz::require;
    if (size < 4) return 0;
    const bool compressed = (data[0] & 1) != 0;
    compress = compressed ? "Y" : "N";
    app_code = "INVOICES";
    od_doc_offset = data[1];
    total_pages = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    const std::string_view file(reinterpret_cast<const char*>(data + 4), size - 4);
    machine.put_file("DOC.ODT", std::span(data + 4, size - 4));

    int error = 0;
    page_file =
        pc::machine().open("E:\\DOC.ODT", pc::OpenMode::Read, pc::Translation::Binary, error);
    require(page_file != nullptr);
    abort_flag = 0;
    page_count = total_pages;
    IndexPages();
    if (abort_flag == 0) {
        require(page_count >= 1 && page_count <= kMaxPages);
        for (std::int32_t page = 1; page <= page_count && page <= 64 && abort_flag == 0; ++page) {
            const auto at =
                static_cast<std::size_t>(page_index[static_cast<std::size_t>(page - 1)]);
            require(at <= file.size());
            const simple_pages::Page want = simple_pages::ReadPage(file, at, compressed);
            page_file->seek(page_index[static_cast<std::size_t>(page - 1)]);
            const std::int16_t lines = ReadPage();
            const bool refused = want.lines.size() >= static_cast<std::size_t>(kPageLines);
            require((abort_flag != 0) == refused);
            if (refused) break;
            require(lines >= 1 && lines < kPageLines && lines == PageBuffer.line_count);
            require(static_cast<std::size_t>(lines) == want.lines.size());
            require((PageBuffer.eof_flag != 0) == want.eof);
            if (page < page_count)
                require(want.end ==
                        static_cast<std::size_t>(page_index[static_cast<std::size_t>(page)]));
            for (int i = 0; i < kPageLines; ++i) {
                const TextLine& line = PageBuffer.page_lines[static_cast<std::size_t>(i)];
                viewer_fuzz::require_line(line);
                const std::string_view stored(line.data());
                require(i < lines ? stored == want.lines[static_cast<std::size_t>(i)]
                                  : stored.empty());
            }
        }
    }
    if (abort_flag != 0) require(page_file == nullptr);
    page_file.reset();
    return 0;
}
