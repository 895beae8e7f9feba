// The print menu and its dialogs: the printer picker over print_def, the overlay switch, the
// destination, the page range and the fax notice; and the two message-row routines that the
// notes window shares with the picker.
//
// Every key is read whole (an extended key's scan code never reaches a loop as a key of its
// own, so that Down, whose scan code is the letter P, cannot choose the printer). The menu's
// settings live in the globals below, which the printouts read.
//
// The output file's name is checked as the report destination checks its own: a name that
// holds a drive, a directory or "..", a character DOS does not allow in a name (a blank among
// them), a dot (the name is the whole file name, typed without an extension), or a device's
// name is refused with a notice on the dialog's third row, and the name is asked for again.
#include <string>

#include "platform/ascii/ascii.h"
#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t print_overlay = 1;
std::string out_device = "PRN";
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

// The steps that only this file takes.

// Item 1: the printer picker over print_def.
static void SelectPrinter();
// Home: the first rows of print_def in the picker, the cursor on the first.
static void PrnListFirst();
// End: the last rows, the cursor on the last.
static void PrnListLast();
// Up: the cursor a row up, the names moved down a row at the top; the notice at the first.
static void PrnListUp();
// Down: the cursor a row down, the names moved up a row at the bottom; the notice at the last.
static void PrnListDown();
// PgUp: nothing.
static void PrnListPageUp();
// PgDn: the message place blanked, nothing else.
static void PrnListPageDown();
// Writes the names shown in the picker.
static void PrnListDraw();
// Fetches the row at `position` (from 1) of "pcurs" into entry `entry` (from 0) of both tables.
static void PrnListFetch(std::int16_t position, std::int16_t entry);
// Item 3: the printer or an output file.
static void SelectDestination();
// Item 4: the first and the last page to print.
static void SelectPageRange();
// Item 6: the notice that faxing is not installed.
static void FaxDocument();

namespace {

// clang-format off
constexpr pc::Byte     kEsc           = 27;
constexpr pc::Byte     kCtrlC         = 3;
constexpr std::int16_t kPickerRows    = 5;   // rows the picker shows
constexpr std::int16_t kFetchedEntry  = 5;   // the entry a scroll by one row fetches into
constexpr std::int16_t kFileNameChars = 8;   // the output file's name
constexpr std::int16_t kPageDigits    = 6;   // a page number of the range
constexpr int          kMessageBlanks = 33;  // what ClearListMsg blanks
constexpr int          kMenuHeight    = 11;  // the rows the windows are centred on

// A window of the menu: its inner size, and its inner area's top row below the menu's.
struct Place {
    std::int16_t width;   // inner width
    std::int16_t height;  // inner height
    std::int16_t below;   // rows below (screen_rows - 11) / 2
};
constexpr Place kMenuPlace        {56, 12, 0};
constexpr Place kPickerPlace      {42,  8, 3};
constexpr Place kDestinationPlace {52,  4, 5};
constexpr Place kPageRangePlace   {52,  4, 6};
constexpr Place kFaxPlace         {38,  2, 8};

// The picker's moves: the extended keys and what each does.
struct PickerMove {
    pc::Byte scan;    // scan code of the key
    void (*move)();   // the move
};
constexpr PickerMove kPickerMoves[] = {
    {pc::scan::kHome, PrnListFirst},
    {pc::scan::kUp,   PrnListUp},
    {pc::scan::kPgUp, PrnListPageUp},
    {pc::scan::kEnd,  PrnListLast},
    {pc::scan::kDown, PrnListDown},
    {pc::scan::kPgDn, PrnListPageDown},
};
// clang-format on

// The scroll cursor of the picker while SelectPrinter runs (it lives, declared, opened and
// closed, within one call); null otherwise.
sql::Cursor* pcurs = nullptr;

// Opens a window of the menu at its place on the screen, centred across.
DialogWindow OpenAt(const Place& place, std::string_view title, pc::Byte border_attr) {
    const std::int16_t x = static_cast<std::int16_t>((screen_state.screen_cols - place.width) / 2);
    const std::int16_t y =
        static_cast<std::int16_t>((screen_state.screen_rows - kMenuHeight) / 2 + place.below);
    return {x, y, place.width, place.height, kSingleBorder, title, border_attr, window_attr};
}

// Reads keys with the cursor at (x, y) until one of the letters (a lower-case letter counting
// as its capital) or, when Esc is allowed, Esc; returns the capital or 27.
pc::Byte ReadChoice(std::int16_t x, std::int16_t y, std::string_view letters, bool esc_allowed) {
    for (;;) {
        GotoXY(x, y);
        const pc::Key key = ReadWholeKey();
        if (key.ch == kEsc && esc_allowed) return kEsc;
        const auto letter = static_cast<pc::Byte>(ascii::upper(static_cast<char>(key.ch)));
        if (key.ch != 0 && letters.find(static_cast<char>(letter)) != std::string_view::npos)
            return letter;
    }
}

// One page field of the range at (x, 2): edited until a number from 1 to page_count is ended
// with Enter. False on Esc.
bool EditPageField(std::int16_t x, std::string& text, std::int32_t& page) {
    for (;;) {
        GotoXY(x, 2);
        const pc::Byte key = EditLine(text, kPageDigits, 0, screen_state.cur_attr);
        if (key == kExitEsc) return false;
        const std::int32_t n = DecimalValue(text);
        if (n < 1 || n > page_count) {
            WinPrintAt(
                9, 3,
                Sprintf(" Pages must be from 000001 to %6.6ld  ", static_cast<long>(page_count)));
            RingBell();
            continue;
        }
        if (key != kExitEnter) continue;  // the moving keys stay in the field
        page = n;
        return true;
    }
}

// The notice that refuses a typed output file name (trailing blanks cut), or nothing for a name
// that is taken. DOS allows no blank in a name, and the name is typed without an extension.
std::string_view NameRefusal(std::string_view name) {
    const pc::FileNameFault fault = pc::file_name_fault(pc::machine(), name);
    if (fault == pc::FileNameFault::DriveOrDirectory)
        return "File name must not name a drive or directory.";
    if (name.find('.') != std::string_view::npos) return "Type the file name without an extension.";
    if (name.find(' ') != std::string_view::npos)
        return "File name holds a character DOS does not allow.";
    switch (fault) {
        case pc::FileNameFault::None:
        case pc::FileNameFault::Empty:
        case pc::FileNameFault::DriveOrDirectory: return {};
        case pc::FileNameFault::Character: return "File name holds a character DOS does not allow.";
        case pc::FileNameFault::Device: return "File name must not name a device.";
    }
    return {};
}

// The notice row of the destination dialog: a refusal centred on it, or blanks.
void DestinationNotice(std::string_view notice) {
    constexpr int kWidth = 50;
    const pc::Byte kept = screen_state.cur_attr;
    BlankField(2, 3, kWidth, window_attr);
    if (!notice.empty()) {
        screen_state.cur_attr = BrightWhite();
        WinPrintAt(static_cast<std::int16_t>(2 + (kWidth - static_cast<int>(notice.size())) / 2), 3,
                   notice);
        RingBell();
    }
    screen_state.cur_attr = kept;
}

// Item 3, F: asks for the output file's name until one is taken, or Esc gives the destination
// back as it was.
void AskOutputFile(const std::string& kept_device, std::int16_t kept_to_file) {
    if (out_device.empty() || out_device == "PRN") out_device = "OUTFILE";
    for (;;) {
        WinPrintAt(1, 2, "     Enter file name to Print to: [        ]      ");
        WinPrintAt(36, 2, "        ");
        GotoXY(36, 2);
        const pc::Byte key = EditLine(out_device, kFileNameChars, 0, screen_state.cur_attr);
        if (key == kExitEsc) {
            out_device = kept_device;
            to_file = kept_to_file;
            return;
        }
        TrimRight(out_device);
        if (out_device.empty()) continue;
        const std::string_view refusal = NameRefusal(out_device);
        DestinationNotice(refusal);
        if (!refusal.empty()) continue;
        pc::FindData found;
        if (pc::machine().find_first(out_device, pc::kAttrNormal, found) != 0) {
            to_file = 1;
            return;
        }
        WinPrintAt(1, 2, "File exists, Overwrite, Append or Cancel (O,A,C)? ");
        switch (ReadChoice(51, 2, "OAC", false)) {
            case 'O':
                append_mode = 0;
                to_file = 1;
                return;
            case 'A':
                append_mode = 1;
                to_file = 1;
                return;
            default: break;  // C: the name again, the refused one in the field
        }
    }
}

}  // namespace

DialogWindow::DialogWindow(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                           std::string_view border, std::string_view title, pc::Byte border_attr,
                           pc::Byte text_attr)
    : open_(OpenWindow(x, y, width, height, border, title, border_attr, text_attr) >= 0) {}

DialogWindow::~DialogWindow() { close(); }

void DialogWindow::close() {
    if (!open_) return;
    open_ = false;
    CloseWindow();
}

bool SwitchLargeDisplay() {
    if (screen_state.screen_rows <= 25 && screen_state.screen_cols <= 80) return false;
    const std::int16_t before = std_active;
    SwitchDisplay();
    ShowKeyLine();
    DisplayPage(left_col, top_line);
    return std_active != before;  // without a second display the switch only says so
}

pc::Byte BrightWhite() { return static_cast<pc::Byte>((bg_color * 16 + 15) & 0xFF); }

pc::Key ReadWholeKey() {
    pc::Byte ch = 0;
    pc::Byte scan = 0;
    GetKey(ch, scan);
    return {ch, ch == 0 ? scan : pc::Byte{0}};
}

bool EscPressed() { return pc::machine().dos_key_waiting() && ReadWholeKey().ch == kEsc; }

void PrintMenu() {
    // On a display larger than 80 x 25 the menu works in the other display, the page redrawn
    // there first; std_active tells afterwards which display the page was viewed in.
    const std::int16_t viewed_in = std_active;
    const bool switched = SwitchLargeDisplay();

    print_from = 1;
    print_to = page_count;

    bool escaped = false;
    {
        DialogWindow menu = OpenAt(kMenuPlace, " Print Menu ", frame_attr);
        SetCursorType(1);
        DrawPrintMenu();
        for (bool done = false; !done;) {
            GotoXY(48, 11);
            const pc::Key key = ReadWholeKey();
            switch (key.ch) {
                case '1': SelectPrinter(); break;
                case '2': ToggleOverlay(); break;
                case '3': SelectDestination(); break;
                case '4': SelectPageRange(); break;
                case '5': PrintNotes(); break;
                case '6': FaxDocument(); break;
                case '7': {
                    // The line is taken from the rows of the display the page was viewed in.
                    print_line = 1;
                    const std::int16_t menu_display = std_active;
                    if (switched) std_active = viewed_in;
                    PrintDocument();
                    if (switched) std_active = menu_display;
                    done = true;
                    break;
                }
                case '8':
                    PrintDocument();
                    done = abort_flag != 0;
                    break;
                case kEsc:
                    escaped = true;
                    done = true;
                    break;
                default: break;
            }
        }
    }
    if (switched) SwitchDisplay();
    SetCursorType(0);
    screen_state.cur_attr = screen_state.normal_attr;
    if (!escaped && abort_flag != 0)
        MessageWindow("There was an error reading the file.Contact the Systems Administrator.",
                      "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
}

void DrawPrintMenu() {
    // The menu's own attribute: a dialog that closed may have left another one current.
    screen_state.cur_attr = window_attr;
    WinPrintAt(4, 2, "1. Select a printer");
    WinPrintAt(4, 3, "2. Toggle Form Overlay");
    WinPrintAt(4, 4, "3. Select Output Destination");
    WinPrintAt(4, 5, "4. Select Page Range to Output");
    WinPrintAt(4, 6, "5. Print this document's notes");
    WinPrintAt(4, 7, "6. Fax Document <Menu>");
    WinPrintAt(4, 8, "7. Print Highlighted Line");
    WinPrintAt(4, 9, "8. Print Document");
    WinPrintAt(6, 11, "Enter Selection Number or <ESC> to Exit:");
    WinPrintAt(33, 2, Sprintf("<%s>", printer_name.c_str()));
    WinPrintAt(38, 3, print_overlay == 1 ? "<Overlayed>    " : "<Not Overlayed>");
    // A shorter destination than the one shown before leaves no tail of it behind.
    ClearEol(38, 4);
    WinPrintAt(38, 4, Sprintf("<%s>", to_file == 0 ? "printer" : out_device.c_str()));
    WinPrintAt(
        38, 5,
        Sprintf("<%6.6ld to %6.6ld>", static_cast<long>(print_from), static_cast<long>(print_to)));
}

void ToggleOverlay() {
    print_overlay = static_cast<std::int16_t>(1 - print_overlay);
    WinPrintAt(38, 3, print_overlay == 1 ? "<Overlayed>    " : "<Not Overlayed>");
}

static void SelectPrinter() {
    {
        DialogWindow picker = OpenAt(kPickerPlace, "", dialog_frame_attr);
        WinPrintAt(4, 1, "Move cursor to desired printer and");
        WinPrintAt(1, 2, "press <F10> to select or <Esc> to Abort.");
        picker_total = 0;
        sql::select_into(" select count ( * ) from print_def", {}, {picker_total});
        if (picker_total < 1) {
            MessageWindow("Printers need to be set up in the System menu.",
                          "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
        } else {
            sql::Cursor cursor("pcurs", true);
            const CursorInUse in_use(pcurs, cursor);
            cursor.declare(" select print_name , set_up_string from print_def");
            cursor.open();
            PrnListFirst();
            for (bool done = false; !done;) {
                GotoXY(10, static_cast<std::int16_t>(picker_row +
                                                     2));  // the cursor alone marks the row
                const pc::Key key = ReadWholeKey();
                if (key.ch == kEsc || key.ch == kCtrlC) break;
                if (key.ch != 0) continue;
                switch (key.scan) {
                    case pc::scan::kF3: done = true; break;
                    case pc::scan::kF10:
                        if (picker_shown > 0) {
                            const auto entry = static_cast<std::size_t>(picker_row - 1);
                            printer_name = picker_names[entry];
                            setup_string = picker_setups[entry];
                            ConvertPrnCodes();
                        }
                        done = true;
                        break;
                    default:
                        for (const PickerMove& m : kPickerMoves)
                            if (m.scan == key.scan) m.move();
                        break;
                }
            }
            cursor.close();
        }
    }
    DrawPrintMenu();
}

static void PrnListFirst() {
    ClearListMsg();
    std::int16_t i = 0;
    for (; i < kPickerRows; ++i) {
        PrnListFetch(static_cast<std::int16_t>(i + 1), i);
        if (sql::sqlca.sqlcode == sql::kNotFound) break;
    }
    picker_shown = i;
    picker_row = picker_pos = 1;
    PrnListDraw();
}

static void PrnListLast() {
    ClearListMsg();
    picker_pos = picker_total;
    picker_row = picker_shown;
    for (std::int16_t i = 0; i < picker_shown; ++i)
        PrnListFetch(static_cast<std::int16_t>(picker_total - picker_shown + 1 + i), i);
    PrnListDraw();
}

static void PrnListUp() {
    ClearListMsg();
    if (picker_row > 1) {
        --picker_row;
        --picker_pos;
        return;
    }
    if (picker_pos < 2) {
        NoMoreRecords();
        return;
    }
    PrnListFetch(static_cast<std::int16_t>(picker_pos - 1), kFetchedEntry);
    if (sql::sqlca.sqlcode == sql::kNotFound) {
        NoMoreRecords();
        return;
    }
    --picker_pos;
    for (int i = picker_shown - 1; i >= 1; --i) {
        const auto to = static_cast<std::size_t>(i);
        picker_names[to] = picker_names[to - 1];
        picker_setups[to] = picker_setups[to - 1];
    }
    picker_names[0] = picker_names[kFetchedEntry];
    picker_setups[0] = picker_setups[kFetchedEntry];
    PrnListDraw();
}

static void PrnListDown() {
    ClearListMsg();
    if (picker_row < picker_shown) {
        ++picker_row;
        ++picker_pos;
        return;
    }
    if (picker_pos >= picker_total) {
        NoMoreRecords();
        return;
    }
    PrnListFetch(static_cast<std::int16_t>(picker_pos + 1), kFetchedEntry);
    if (sql::sqlca.sqlcode == sql::kNotFound) {
        NoMoreRecords();
        return;
    }
    ++picker_pos;
    for (std::size_t i = 0; i < static_cast<std::size_t>(picker_shown); ++i) {
        picker_names[i] = picker_names[i + 1];
        picker_setups[i] = picker_setups[i + 1];
    }
    PrnListDraw();
}

// PgUp does nothing; PgDn only blanks the message row.
static void PrnListPageUp() {}
static void PrnListPageDown() { ClearListMsg(); }

static void PrnListDraw() {
    for (std::int16_t i = 0; i < picker_shown; ++i)
        WinPrintAt(10, static_cast<std::int16_t>(3 + i),
                   picker_names[static_cast<std::size_t>(i)].c_str());
}

static void PrnListFetch(std::int16_t position, std::int16_t entry) {
    if (entry < 0 || entry > kFetchedEntry) return;
    const auto e = static_cast<std::size_t>(entry);
    if (pcurs == nullptr) return;
    pcurs->fetch(sql::Fetch::Absolute, position, {picker_names[e], picker_setups[e]});
}

void ClearListMsg() {
    screen_state.cur_attr = window_attr;
    WinPrintAt(1, 8, std::string(kMessageBlanks, ' '));
}

void NoMoreRecords() {
    screen_state.cur_attr = BrightWhite();
    WinPrintAt(1, 8, "No more records in that direction");
}

static void SelectDestination() {
    const std::string kept_device = out_device;
    const std::int16_t kept_to_file = to_file;
    {
        DialogWindow dialog = OpenAt(kDestinationPlace, "", dialog_frame_attr);
        WinPrintAt(2, 2, "Do you want to print to File or Printer (F/P)?");
        WinPrintAt(20, 4, "Esc to Abort");
        switch (ReadChoice(50, 2, "FP", true)) {
            case 'P':
                out_device = "PRN";
                to_file = 0;
                break;
            case 'F': AskOutputFile(kept_device, kept_to_file); break;
            default: break;  // Esc: nothing changes
        }
    }
    DrawPrintMenu();
}

static void SelectPageRange() {
    {
        DialogWindow dialog = OpenAt(kPageRangePlace, "", dialog_frame_attr);
        WinPrintAt(2, 2, "Starting Page: [      ] to Ending Page: [      ]");
        WinPrintAt(17, 4, "Esc to Abort");
        for (;;) {
            std::string from = Sprintf("%6.6ld", static_cast<long>(print_from));
            std::string to = Sprintf("%6.6ld", static_cast<long>(print_to));
            WinPrintAt(18, 2, from);
            WinPrintAt(43, 2, to);
            std::int32_t start = 0;
            std::int32_t end = 0;
            if (!EditPageField(18, from, start)) break;
            WinPrintAt(18, 2, Sprintf("%6.6ld", static_cast<long>(start)));
            if (!EditPageField(43, to, end)) break;
            if (end < start) {
                WinPrintAt(9, 3, "To page must be greater than From page");
                RingBell();
                continue;  // both fields show the stored range again
            }
            print_from = start;
            print_to = end;
            break;
        }
    }
    DrawPrintMenu();
}

static void FaxDocument() {
    {
        DialogWindow notice = OpenAt(kFaxPlace, "", dialog_frame_attr);
        WinPrintAt(3, 1, "   Fax Option Not Installed.");
        WinPrintAt(3, 2, "Press any key to continue . . . ");
        GotoXY(36, 2);
        ReadWholeKey();
    }
    DrawPrintMenu();
}
