// Fuzz target of the search of one document for the hit-list search: a page file of any bytes,
// in the plain or the compressed form, searched from any document offset for any page count
// and any search text. The answer must be what a plain reading of the same pages gives: each
// line copied, a to z upper-cased, and the text looked for with a substring test; the page file
// must be closed and no window left open afterwards.
//
// Input: byte 0 bit 0 selects the compressed form; byte 1 is od_doc_offset; bytes 2 and 3
// total_pages (little-endian, signed); byte 4 the length of the search text (at most 74), which
// follows; the rest is the page file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/viewer_fuzz_support.h"

namespace {

// The database of the run: an installation without a multi-user row.
class FuzzDatabase {
public:
    FuzzDatabase() {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("qv-hitsearch-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file_ = dir / "quorvane.db";
        std::filesystem::remove(file_);
        viewer_fuzz::require(sql::create_database(file_) >= 0);
        viewer_fuzz::require(
            sql::execute("create table sys_def (multiuser smallint, site_name char(20))") >= 0);
    }
    ~FuzzDatabase() {
        sql::disconnect();
        std::error_code ec;
        std::filesystem::remove_all(file_.parent_path(), ec);
    }

private:
    std::filesystem::path file_;
};

// The answer of the plain reading: the pages of the document read one after another from its
// start, each line copied and upper-cased, the text looked for in it; 27 when a page could not
// be read.
std::int16_t PlainReading(std::string_view wanted) {
    int error = 0;
    page_file =
        pc::machine().open("C:\\DOC.ODT", pc::OpenMode::Read, pc::Translation::Binary, error);
    viewer_fuzz::require(page_file != nullptr);
    abort_flag = 0;
    GotoDocStart();
    std::int16_t found = 0;
    std::int16_t pages = 0;
    do {
        if (abort_flag != 0) break;
        const std::int16_t lines = ReadPage();
        if (abort_flag != 0) break;
        ++pages;
        for (std::int16_t i = 0; i < lines && found == 0; ++i) {
            std::string copy(PageBuffer.page_lines[static_cast<std::size_t>(i)].data());
            for (char& c : copy)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (copy.find(wanted) != std::string::npos) found = 1;
        }
    } while (found == 0 && pages < total_pages && PageBuffer.eof_flag == 0);
    const bool failed = abort_flag != 0;
    page_file.reset();
    return failed ? 27 : found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static viewer_fuzz::FuzzMachine machine;
    static FuzzDatabase database;
    using viewer_fuzz::require;
    if (size < 5) return 0;
    const std::size_t text_chars = data[4] < 74 ? data[4] : 74;
    if (size < 5 + text_chars) return 0;
    compress = (data[0] & 1) != 0 ? "Y" : "N";
    app_code = "INVOICES";
    od_doc_offset = data[1];
    total_pages = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    search_text = std::string_view(reinterpret_cast<const char*>(data + 5), text_chars);
    machine.put_file("DOC.ODT", std::span(data + 5 + text_chars, size - 5 - text_chars));

    // The text as the scan takes it: up to a NUL (the field ends there), trailing blanks cut,
    // in capitals.
    std::string wanted(search_text.clipped());
    for (char& c : wanted)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    od_label = "FUZZDISK001";
    od_path = "\\DOC";
    drive = "0";
    mount_flag = 0;
    text_found = 0;
    HitTextSearch(0);
    require(text_found == 0 || text_found == 1 || text_found == 27);
    require(page_file == nullptr);
    require(screen_state.window_depth == 0);
    require(text_found == PlainReading(wanted));
    return 0;
}
