// The search of one document for the hit-list text search: a reduced start-up (colours, the
// critical-error handler, the window library over the screen as the application side left it),
// the progress window, the disk and the page file found and opened as the viewer finds and
// opens them, and a scan of the document's pages for the search text.
//
// The application side calls HitTextSearch once for every document its query found, so the
// scan runs at the speed of the file: the pages come through the page reader's block reads, each
// line is copied upper-cased into one buffer on the stack and searched there, nothing is
// allocated per line or per page, and the keyboard is asked between lines with the DOS
// key-waiting test, which never waits.
#include <cstdint>
#include <exception>
#include <string_view>

#include "viewer/internal.h"
#include "viewer/line_match.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

// The steps that only this file takes.

// The viewer's colours, the critical-error handler, the progress window, then the disk and
// the page file of the document searched.
static void OpenHitDocument();
// The window library over the screen as the application side left it: neither cleared nor
// its cursor changed.
static void InitHitScreen();
// Reads page after page until a line holds search_text (text_found 1), Esc (27), the
// document's last page or the end of the file.
static void ScanDocForText();

namespace {

constexpr pc::Byte kEsc = 27;

// The progress window: where the application side's search window stands, and its text.
// clang-format off
constexpr std::int16_t     kProgressX      = 10;
constexpr std::int16_t     kProgressY      = 10;
constexpr std::int16_t     kProgressWidth  = 62;
constexpr std::int16_t     kProgressHeight = 6;
constexpr std::string_view kProgressText   = "Now searching hit list for text entered . . . ";
// clang-format on

// What HitTextSearch leaves however the search of the document ended: the page file closed and
// no window of its own left on the window library's stack.
void EndHitSearch() {
    if (page_file) {
        page_file->close();
        page_file.reset();
    }
    while (screen_state.window_depth > 0) CloseWindow();
}

// The steps of one document's search; the abort flag tells whether one of them failed.
void SearchDocument() {
    OpenHitDocument();
    if (abort_flag == 0) GotoDocStart();
    if (abort_flag == 0) ScanDocForText();
}

// Calls EndHitSearch when the search is left, also by an exception that passes through.
struct HitSearchEnd {
    HitSearchEnd() = default;
    HitSearchEnd(const HitSearchEnd&) = delete;
    HitSearchEnd& operator=(const HitSearchEnd&) = delete;
    ~HitSearchEnd() { EndHitSearch(); }
};

}  // namespace

int HitTextSearch(int /*nargs*/) {
    // The progress window is the top window at the end: OpenODFile leaves none of its own open.
    const HitSearchEnd search_end;
    try {
        SearchDocument();
    } catch (const pc::KeysExhausted&) {
        throw;  // a test's key script ran out: the test sees it, with the screen handed back
    } catch (const std::exception& fault) {
        // A failure inside the viewer stops this document's search, never the program: its box
        // tells the user what went wrong, and the hit-list search stops as after any failure.
        ReportFault(fault.what(), "Func(HitTextSearch)");
    }
    if (abort_flag != 0) text_found = 27;
    return 0;
}

static void OpenHitDocument() {
    hard_error = 0;
    abort_flag = 0;
    bg_color = BackgroundFromEnvironment();
    msg_text_attr = Attribute(bg_color, 14);
    msg_frame_attr = Attribute(bg_color, 4);
    frame_attr = Attribute(bg_color, 10);  // the mount notice of the cache copy
    window_attr = Attribute(bg_color, 14);
    msg_exit = "Contact the System Administrator.  Press any key to exit the program . . . ";

    // Stays installed after the search, for the application side too.
    pc::machine().set_critical_error_handler(HardErrorHandler);

    MakeODTName();
    InitHitScreen();

    OpenWindow(kProgressX, kProgressY, kProgressWidth, kProgressHeight, kSingleBorder, "",
               msg_frame_attr, msg_text_attr);
    WinPrintAt(9, 2, kProgressText);

    FindODDisk();
    if (abort_flag == 0) OpenODFile();
}

void MakeODTName() {
    // The application side hands "\dir\file" blank-padded; the name ends at its first blank.
    const std::string_view path = od_path.view();
    const std::size_t blank = path.find(' ');
    std::string name(path.substr(0, blank));
    name += ".ODT";
    od_path = name;
}

static void InitHitScreen() {
    const std::int16_t background = BackgroundFromEnvironment();  // read again, on its own
    InitVideo();
    if (screen_state.display_mode == 3) {
        screen_state.normal_attr = Attribute(background, 7);
        screen_state.reverse_attr = Attribute(7, background);
    }
    // The screen is neither cleared nor its cursor changed: the application side's windows stay
    // visible around the progress window.
    GetShadowBuffer();
    InitWindowTable();
    LoadWindowBounds();
}

static void ScanDocForText() {
    pc::Machine& machine = pc::machine();
    const WantedText wanted = WantedFrom(search_text.clipped());
    LineCopy copy{};  // the line being tested, upper-cased
    std::int16_t pages_read = 0;
    bool stop_esc = false;  // the stop mark: the last key read was Esc

    do {
        const std::int16_t lines = ReadPage();
        if (abort_flag != 0) break;
        ++pages_read;
        // The page's lines; a stop that the key at the page's end takes back goes on with the
        // line after the one where Esc stopped, so that no line of the page goes unsearched.
        std::int16_t i = 0;
        for (bool resumed = true; resumed;) {
            bool cut = false;  // Esc ended the lines before the page's end, without a hit
            while (i < lines) {
                const bool holds =
                    LineHolds(PageBuffer.page_lines[static_cast<std::size_t>(i)], wanted, copy);
                ++i;
                if (holds) text_found = 1;
                if (machine.dos_key_waiting()) stop_esc = ReadWholeKey().ch == kEsc;
                if (holds || stop_esc) {
                    cut = !holds;
                    break;
                }
            }
            if (machine.dos_key_waiting()) stop_esc = ReadWholeKey().ch == kEsc;
            resumed = cut && !stop_esc;
        }
    } while (text_found != 1 && !stop_esc && pages_read < total_pages && PageBuffer.eof_flag == 0);

    // Esc wins over a hit on the same page: the user asked the whole search to stop.
    if (stop_esc) text_found = 27;
}
