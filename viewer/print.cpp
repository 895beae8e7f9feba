// Printing: a range of pages (with or without the overlay), the highlighted line and the
// document's notes, to the printer device "PRN" or to a file of the current directory.
//
// PRN is whatever the installation's machine configuration makes of it: a host file, or a print
// command fed on its standard input. Output to the printer starts with the printer's set-up
// string and a carriage return and ends every page, and the notes, with a form feed and a
// carriage return; a file gets the text alone. The output is opened in text mode, so each line
// end goes out as CR LF.
//
// A printout that the output refuses is never passed over in silence: when the output cannot be
// opened, when a write fails (a full disk, a print command that has gone) or when closing it
// fails (a print command that ends with an error), a box of the form "Error opening List device
// ..." says so once the printout has stopped, with the cause where DOS tells it ("The disk is
// full."). A failed write stops the printout as Esc does.
//
// A printout to a file with Overwrite is written beside the file and takes its place only when
// it has been written whole: a failed write, or a page that cannot be read, leaves the earlier
// file as it was. With Append, what was appended before a failure stays, and the box adds that
// the printout is incomplete.
//
// The line print writes the page line that the ruler highlights in the display the page is
// viewed in: the ruler stands on screen row R / 2 (R the display's rows), which shows the
// composed row top_line + R / 2 - 1, that is page line top_line + R / 2 - 1 - row_offset.
#include <memory>
#include <string>

#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace {

// clang-format off
constexpr char     kFormFeed  = 12;
constexpr int      kBarHeight = 11;  // the rows the progress windows are centred on
// clang-format on

// One printout's output: out_device opened in text mode, its writes checked, and the one box
// that tells of a failure.
class PrintOutput {
public:
    // Opens out_device (for appending when printing to a file with append_mode); on failure the
    // "Error opening" box. False when there is no output.
    bool open() {
        appending_ = append_mode == 1 && to_file == 1;
        const pc::OpenMode mode = appending_     ? pc::OpenMode::Append
                                  : to_file == 1 ? pc::OpenMode::Replace
                                                 : pc::OpenMode::Write;
        int error = 0;
        file_ = pc::machine().open(out_device, mode, pc::Translation::Text, error);
        if (file_) return true;
        Box(Sprintf("Error opening List device %s, contact the System Administrator.",
                    out_device.c_str()));
        return false;
    }
    // Writes a text up to its first NUL; false once a write has failed (nothing more is written).
    bool write(std::string_view text) {
        if (!file_ || failed_write_) return false;
        const std::string_view shown = text.substr(0, text.find('\0'));
        if (file_->write(shown) != shown.size()) {
            failed_write_ = true;
            error_ = file_->error();
        }
        return !failed_write_;
    }
    bool failed() const { return failed_write_; }
    // Closes the output; a failure to close (a print command that failed, a file that could not
    // take its name's place) is remembered. A printout that failed, or whose pages could not be
    // read (the abort flag), never replaces a file.
    void close() {
        if (!file_) return;
        if (failed_write_ || abort_flag != 0) {
            file_->discard();
        } else if (const int rc = file_->close(); rc != 0) {
            failed_close_ = true;
            error_ = rc;
        }
        file_.reset();
    }
    // The box of a failed write or close, once the printout's windows are gone.
    void report() const {
        if (failed_write_)
            Box(Sprintf("Error writing List device %s, contact the System Administrator.",
                        out_device.c_str()));
        else if (failed_close_)
            Box(Sprintf("Error closing List device %s, contact the System Administrator.",
                        out_device.c_str()));
    }

private:
    // The box of a failed open, write or close: its first line, formatted by the caller, then
    // the cause where DOS tells it and, for a file appended to, that the printout is incomplete.
    void Box(const std::string& first_line) const {
        std::string text = first_line;
        if (const std::string_view why = pc::dos_error_text(error_); !why.empty())
            (text += ' ') += why;
        if (appending_ && failed_write_) text += " The printout is incomplete.";
        MessageWindow(text, "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
    }

    std::unique_ptr<pc::File> file_;
    bool appending_ = false;     // a file appended to: a failure leaves what was written
    bool failed_write_ = false;  // a write stored fewer bytes than given
    bool failed_close_ = false;  // closing reported an error
    int error_ = 0;              // the DOS error of the failed write or close
};

// The set-up string and a carriage return, when printing to the printer.
void StartPrinter(PrintOutput& out) {
    if (to_file == 0) out.write(Sprintf("%s\r", setup_string.c_str()));
}

// The form feed and carriage return that end a page or the notes on the printer.
void EjectPage(PrintOutput& out) {
    if (to_file == 0) out.write(Sprintf("%c\r", kFormFeed));
}

// Writes the page held in memory: its first form_line_count lines, composed or as read, with
// the Esc check after each; then the form feed on the printer. True when the printout is to
// stop (Esc, or a write that failed).
bool PrintPage(PrintOutput& out) {
    const TextPage& lines = print_overlay != 0 ? screen_page : PageBuffer.page_lines;
    bool stop = false;
    for (int r = 0; r < form_line_count && r < kPageLines && !stop; ++r) {
        out.write(lines[static_cast<std::size_t>(r)].data());
        stop = out.failed() || EscPressed();
    }
    EjectPage(out);
    return stop || out.failed();
}

// The index in page_lines of the line that the ruler highlights.
int HighlightedLine() {
    const int rows = std_active == 1 ? std_rows : alt_rows;
    return top_line + rows / 2 - 1 - row_offset;
}

}  // namespace

void PrintDocument() {
    PrintOutput out;
    if (!out.open()) {
        print_line = 0;
        return;
    }
    DialogWindow progress(
        static_cast<std::int16_t>((screen_state.screen_cols - 66) / 2 + 5),
        static_cast<std::int16_t>((screen_state.screen_rows - kBarHeight) / 2 + 5), 55, 1, "", "",
        screen_state.reverse_attr, screen_state.reverse_attr);
    const char* const destination = to_file == 0 ? "printer" : out_device.c_str();
    WinPrintAt(1, 1,
               print_line == 1 ? Sprintf(" Sending line to %s . . .  ", destination)
                               : Sprintf(" Sending page(s) to %s . . .  ", destination));
    StartPrinter(out);

    if (print_line == 1) {
        const int line = HighlightedLine();
        if (line >= 0 && line < kPageLines)
            out.write(PageBuffer.page_lines[static_cast<std::size_t>(line)].data());
        append_mode = 1;
        print_line = 0;
        out.close();
        pc::machine().present();  // the wait is busy: the bar must be on the screen before it
        WaitSeconds(2);           // so that the bar can be read
        progress.close();
        out.report();
        return;
    }

    if (print_from == cur_page && print_to == cur_page) {
        PrintPage(out);
        progress.close();
        out.close();
        out.report();
        return;
    }

    // Pages are found by reading the document from page 1; those before the range are skipped.
    if (page_file) page_file->seek(page_index[0]);
    for (std::int32_t p = 1; p <= print_to; ++p) {
        ReadPage();
        if (abort_flag != 0) break;
        const bool at_end = PageBuffer.eof_flag != 0;
        if (p >= print_from) {
            ComposePage();
            if (PrintPage(out)) break;
        }
        if (at_end) break;  // the page file ends before the range does
    }
    if (abort_flag != 0) {  // ReadPage has shown its box and closed the page file
        progress.close();
        out.close();
        return;
    }
    // The page shown comes back into the page buffer and the composed page.
    ReadPageAt(cur_page);
    progress.close();
    if (abort_flag != 0) {
        out.close();
        return;
    }
    ComposePage();
    out.close();
    out.report();
}

void PrintNotes() {
    if (has_notes == 0) {
        MessageWindow("There aren't any notes to print.", "Press any key to continue . . . ",
                      msg_frame_attr, msg_text_attr);
        return;
    }
    PrintOutput out;
    if (!out.open()) return;
    StartPrinter(out);
    {
        DialogWindow progress(
            static_cast<std::int16_t>((screen_state.screen_cols - 38) / 2),
            static_cast<std::int16_t>((screen_state.screen_rows - kBarHeight) / 2 + 7), 38, 2,
            kSingleBorder, "", dialog_frame_attr, window_attr);
        WinPrintAt(5, 1, "Notes are being printed . . . ");
        note_seq = FindNoteHead();
        sql::Cursor notecurs2("notecurs2", true);
        OpenNotesCursor(notecurs2);
        sql::Char<50> note;
        sql::Date note_date;
        // Newest first: from the last row (the rows come oldest first) backwards. A fetch that
        // fails ends the printout as the end of the notes does.
        notecurs2.fetch(sql::Fetch::Last, 0, {note, note_date, note_author});
        while (sql::sqlca.sqlcode == 0) {
            sql::Char<15> first_name;
            sql::Char<25> last_name;
            AuthorNames(note_author, first_name, last_name);
            const std::string date = rt::FormatDate(note_date, "mm/dd/yy");
            out.write(Sprintf("\n  %s   %s %s\n%s\n", date.c_str(), first_name.c_str(),
                              last_name.c_str(), note.c_str()));
            if (out.failed() || EscPressed()) break;
            notecurs2.fetch(sql::Fetch::Prior, 0, {note, note_date, note_author});
        }
        notecurs2.close();
        EjectPage(out);
    }
    out.close();
    DrawPrintMenu();
    out.report();
}
