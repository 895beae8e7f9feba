// Text search in the document shown: page by page from page 1, or on from the last hit.
//
// A search of a new text runs from page 1 to the document's last page. The same text searched
// again on the page where the last search ended goes on after the line of its last hit to the
// last page, then from page 1 back to where it began, so that it reports "not found" only when
// no line of the whole document holds the text. Every page the view can show is searched, also
// a last page that the file ends without a form feed, and the empty pages after the file's end.
//
// The search reads only the page text, never the overlay, straight through the page index; it
// composes and draws nothing until it has a hit, and it polls the keyboard after every line and
// every page so that Esc stops it at once. Lines are tested as the hit-list search tests them
// (viewer/line_match.h): case ignored as the C library's toupper ignores it.
#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/line_match.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::string last_search;
std::int16_t hit_line = 0;
std::int32_t hit_page = 0;

namespace {

constexpr std::int16_t kPageNumberColumn = 16;  // where "Searching page" shows the page

}  // namespace

void SearchText() {
    pc::Machine& machine = pc::machine();
    const std::int16_t rows = screen_state.screen_rows;
    const std::int32_t shown_page = cur_page;

    WinPrintAt(1, rows, "Text: ");
    SetCursorType(1);
    std::string typed = last_search;
    const pc::Byte exit_key = EditLine(typed, kSearchChars, 0, screen_state.reverse_attr);
    TrimRight(typed);
    if (exit_key == kExitEsc || typed.empty()) {
        SetCursorType(0);
        DisplayPage(left_col, top_line);
        return;
    }

    // Where the search begins: on after the last hit, on the page still in PageBuffer; or page 1.
    const bool goes_on = !last_search.empty() && typed == last_search && hit_page == cur_page;
    const std::int32_t start_page = goes_on ? cur_page : 1;
    const int start_line = goes_on ? hit_line + 1 : 0;
    if (!goes_on) {
        cur_page = 1;
        ReadPageAt(cur_page);
        if (abort_flag != 0) return;
    }
    last_search = typed;
    const WantedText wanted = WantedFrom(typed);
    LineCopy copy{};  // the line being tested, upper-cased

    ClearEol(1, rows);
    WinPrintAt(1, rows,
               Sprintf("Searching page        of %6.6ld, Press <Esc> to quit searching!",
                       static_cast<long>(page_count)));
    bool hit = false;
    bool stopped = false;
    bool wrapped = false;  // past the last page, on from page 1 back to the start
    int found_line = 0;    // the hit's line
    int line = start_line;
    for (;;) {
        WinPrintAt(kPageNumberColumn, rows, Sprintf("%6.6ld", static_cast<long>(cur_page)));
        const bool back_at_start = wrapped && cur_page == start_page;
        const int end = back_at_start ? std::min<int>(start_line, PageBuffer.line_count)
                                      : PageBuffer.line_count;
        for (; line < end && !hit && !stopped; ++line) {
            if (LineHolds(PageBuffer.page_lines[static_cast<std::size_t>(line)], wanted, copy)) {
                hit = true;
                found_line = line;
            }
            if (EscPressed()) stopped = true;
        }
        if (hit || stopped || back_at_start) break;
        if (cur_page < page_count) {
            ++cur_page;
        } else if (start_page == 1 && start_line == 0) {
            break;  // from the first line to the last: the whole document is searched
        } else {
            cur_page = 1;
            wrapped = true;
        }
        ReadNextPageAt(cur_page);
        if (abort_flag != 0) return;  // the page could not be read: the view ends
        line = 0;
        if (EscPressed()) {
            stopped = true;
            break;
        }
    }

    if (hit && !stopped) {
        hit_line = static_cast<std::int16_t>(found_line);
        ComposePage();
        const int half = rows / 2;
        if (hit_line <= half)
            top_line = 0;
        else if (hit_line > form_line_count - half)
            top_line = static_cast<std::int16_t>(form_line_count - rows + 1);
        else
            top_line = static_cast<std::int16_t>(hit_line - half);
        left_col = 0;
        DisplayHit(top_line, hit_line);
    } else {
        screen_state.cur_attr = screen_state.reverse_attr;
        WinPrintAt(1, rows, "                    Search string not found!                    ");
        RingBell();
        machine.present();  // the notice stands on the screen for the whole wait
        WaitSeconds(2);
        screen_state.cur_attr = screen_state.normal_attr;
        // The page shown before comes back, and with it the line a repeated search goes on
        // after: the last hit's when the search went on from there, else before the first line.
        if (!goes_on) hit_line = -1;
        cur_page = shown_page;
        ReadPageAt(cur_page);
        if (abort_flag != 0) return;
        DisplayPage(left_col, top_line);
    }
    hit_page = cur_page;
    SetCursorType(0);
}

void DisplayHit(std::int16_t top, std::int16_t hit) {
    const std::int16_t rows = screen_state.screen_rows;
    const std::int16_t cols = screen_state.screen_cols;
    const int width = static_cast<int>(std::strlen(screen_page[0].data()));
    VirtualScreen(1);
    for (int r = 0; r + 1 < rows; ++r) {
        const int at_row = top + r;
        // The composed row without its line end, from column 0; it is cut at the screen's
        // right edge instead of running on into the next row, and the rest of the screen row
        // is blank, so that nothing of the page shown before stays beside it.
        std::string_view text;
        if (at_row >= 0 && at_row < form_line_count) {
            text = std::string_view(screen_page[static_cast<std::size_t>(at_row)].data());
            text = text.substr(0, static_cast<std::size_t>(std::max(width - 1, 0)));
        }
        text = text.substr(0, static_cast<std::size_t>(std::max<int>(cols, 0)));
        screen_state.cur_attr =
            at_row == row_offset + hit ? screen_state.reverse_attr : screen_state.normal_attr;
        std::int16_t x = 1;
        auto y = static_cast<std::int16_t>(r + 1);
        WinWrite(x, y, text);
        if (text.size() < static_cast<std::size_t>(cols))
            BlankField(static_cast<std::int16_t>(text.size() + 1), static_cast<std::int16_t>(r + 1),
                       static_cast<std::int16_t>(cols - static_cast<int>(text.size())),
                       screen_state.normal_attr);
    }
    screen_state.cur_attr = screen_state.normal_attr;
    ShowPageCounter();
    VirtualScreen(0);
    page_step = 0;
}
