// Windows on the emulated screen, DISPLAY, the message and prompt lines, attributes, PROMPT.
#include "platform/runtime/test_support.h"

#include <cstdlib>
#include <random>
#include <sstream>

#include "platform/runtime/internal.h"

namespace rt {
namespace {

using ScreenTest = testing::RuntimeTest;

// The border is the one option that differs from the defaults besides the attribute, so a test
// that needs more, such as its own prompt line, changes the returned copy.
WindowOptions bordered(int attribute = attr::kWhite) {
    WindowOptions o;
    o.border = true;
    o.attribute = attribute;
    return o;
}

// DBCOLOR belongs to the whole process, so the test clears it at the start to get the unset result
// and again at the end so that no value leaks into later tests.
TEST(Attributes, AttributeWordsAsPcAttributes) {
    ::unsetenv("DBCOLOR");
    struct Case {
        int word;
        pc::Byte expected;
    };
    // Reverse moves the low three bits of the colour into the background and leaves a black
    // foreground: yellow 0x0E has the low bits 6 and becomes 0x60, while reverse without a colour
    // counts as white and becomes 0x70.
    for (Case c : {Case{attr::kWhite, 0x0F}, Case{attr::kYellow, 0x0E}, Case{attr::kMagenta, 0x0D},
                   Case{attr::kRed, 0x0C}, Case{attr::kCyan, 0x0B}, Case{attr::kGreen, 0x0A},
                   Case{attr::kBlue, 0x09}, Case{attr::kBlack, 0x08}, Case{attr::kReverse, 0x70},
                   Case{attr::kYellow | attr::kReverse, 0x60}, Case{attr::kDbColor, 0x08}})
        EXPECT_EQ(pc_attribute(c.word), c.expected) << std::hex << c.word;
    struct Env {
        const char* value;
        pc::Byte expected;
    };
    // Case does not matter and the first word decides, whether a slash or a blank ends it:
    // "RED/BLUE" gives red 0x0C. A word that names no known colour, such as GRAY, gives 0x08, the
    // result for an unset variable.
    for (Env e : {Env{"cyan", 0x0B}, Env{"RED/BLUE", 0x0C}, Env{"Green blue", 0x0A},
                  Env{"GRAY", 0x08}, Env{"", 0x08}}) {
        ::setenv("DBCOLOR", e.value, 1);
        EXPECT_EQ(pc_attribute(attr::kDbColor), e.expected) << e.value;
    }
    ::unsetenv("DBCOLOR");
}

TEST_F(ScreenTest, WindowWithBorderOutsideItsArea) {
    Window w;
    // The position names the first cell inside the frame, counted from 1. Row 3, column 5 puts the
    // frame's corner at row 2, column 4, which text_at, counting from 0, reads as (1, 3).
    OpenFormWindow(w, 3, 5, 2, 4, bordered(attr::kRed));
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(w.is_open());
    // The frame uses code page 437 box characters. It is 4 + 2 = 6 cells wide, so the seventh
    // character read must be the untouched blank to its right.
    EXPECT_EQ(text_at(1, 3, 7), "\xDA\xC4\xC4\xC4\xC4\xBF ");
    EXPECT_EQ(text_at(2, 3, 7), "\xB3    \xB3 ");
    EXPECT_EQ(text_at(4, 3, 7), "\xC0\xC4\xC4\xC4\xC4\xD9 ");
    EXPECT_EQ(attr(1, 3), 0x0C);
    // Six characters go into four columns. Text that starts inside the window and runs over the
    // edge is cut without an error, and the frame cell beside it survives.
    DisplayAt(1, 1, {Value("abcdef")});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text_at(2, 3, 7),
              "\xB3"
              "abcd\xB3 ");  // cut at the window's edge

    // A copied handle stands for the same open window, so opening through the copy is refused too.
    Window again = w;
    OpenFormWindow(again, 10, 10, 2, 2, bordered());
    EXPECT_EQ(status, code::kWindowOpen);
}

TEST_F(ScreenTest, WindowsThatDoNotFitTheScreen) {
    struct Case {
        int row, col, rows, cols;
        bool border;
        int expected;
    };
    // The frame must fit as well. With a border, 23 by 78 at (2, 2) fills rows 1 to 25 and columns
    // 1 to 80 exactly; at (1, 1) the frame would need row 0, and 24 rows from row 2 would put its
    // bottom on row 26.
    for (Case c :
         {Case{2, 2, 23, 78, true, 0}, Case{1, 1, 25, 80, false, 0},
          Case{1, 1, 24, 79, true, code::kWindowFit}, Case{2, 2, 24, 78, true, code::kWindowFit},
          Case{1, 1, 26, 80, false, code::kWindowFit},
          Case{1, 1, 0, 10, false, code::kWindowFit}}) {
        Window w;
        WindowOptions o;
        o.border = c.border;
        OpenFormWindow(w, c.row, c.col, c.rows, c.cols, o);
        EXPECT_EQ(status, c.expected) << c.row << "," << c.col << " " << c.rows << "x" << c.cols;
        // A window left open would stay on the stack for the following cases; a refused one has
        // nothing to close.
        if (w.is_open()) CloseFormWindow(w);
    }
}

TEST_F(ScreenTest, ClosingRepaintsWhatLayBeneathAlsoOverDirectVideoWrites) {
    Window low, high;
    OpenFormWindow(low, 2, 2, 10, 40, bordered(attr::kYellow));
    DisplayAt(3, 3, {Value("underneath")});
    OpenFormWindow(high, 3, 4, 5, 20, bordered(attr::kCyan));
    DisplayAt(1, 1, {Value("on top")});
    EXPECT_EQ(text_at(2, 2, 8),
              "\xB3"
              "on top ");
    // The viewer side writes straight into video memory over the area.
    pc::Byte* vm = machine().video_memory();
    // A cell is two bytes, the character and then its attribute, so this changes only the
    // characters of screen row 3 (counted from 0), across both windows and the bare screen beside
    // them.
    for (int c = 0; c < 80; ++c) vm[(3 * 80 + c) * 2] = 'X';
    CloseFormWindow(high);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(high.is_open());
    // The text comes back from the lower window's own cells, not from a copy of video memory,
    // which held X here. The repaint covers just the rectangle of the closed window.
    EXPECT_EQ(text_at(3, 3, 10), "underneath");
    EXPECT_EQ(attr(3, 3), 0x0E);
    EXPECT_EQ(text_at(2, 3, 10), "          ");
    // Outside the closed window's area the direct writes stay.
    EXPECT_EQ(text_at(3, 60, 3), "XXX");
    // Closing a window twice sets a status and does not stop the program.
    CloseFormWindow(high);
    EXPECT_EQ(status, code::kNoWindow);
}

// The screen the window stack stands for, worked out cell by cell: each cell of the highest
// window that covers it, elsewhere a blank of the bare screen.
std::vector<pc::Cell> stacked_screen(int rows, int cols) {
    std::vector<pc::Cell> screen(static_cast<std::size_t>(rows * cols), pc::Cell{' ', 0x07});
    // Later windows overwrite earlier ones in the result, so the order of this loop is what makes
    // the highest window win.
    for (const detail::WindowRecord& w : detail::state().windows)  // bottom-up
        for (int r = 0; r < w.outer_rows(); ++r)
            for (int c = 0; c < w.outer_cols(); ++c) {
                // Window positions count from 1 and include the frame, while the result is indexed
                // from 0; w.cells holds the frame's cells too, row by row.
                const int sr = w.outer_top() - 1 + r, sc = w.outer_left() - 1 + c;
                if (sr < rows && sc < cols)
                    screen[static_cast<std::size_t>(sr * cols + sc)] =
                        w.cells[static_cast<std::size_t>(r * w.outer_cols() + c)];
            }
    return screen;
}

// Whatever the windows go through (opened anywhere, written to while others cover them, brought
// to the top, closed in any order), video memory holds exactly the stack's cells.
TEST_F(ScreenTest, TheScreenAlwaysShowsTheWindowStack) {
    // The fixed seed repeats the same run, so the step named in a failure can be reached again.
    std::mt19937 random(14);
    // The argument must not be 0, since it is the divisor; the callers below keep to that.
    auto below = [&](std::size_t n) { return static_cast<int>(random() % n); };
    std::vector<Window> open;
    for (int step = 0; step < 600; ++step) {
        // With no window open the step has to open one, because the other branches pick from the
        // list. A 0 drawn while seven are open falls through to the last branch and closes one
        // instead.
        const int what = open.empty() ? 0 : below(6);
        if (what == 0 && open.size() < 7) {
            const bool border = below(2) == 0;
            const int b = border ? 1 : 0;
            // The sizes leave room for the frame and for at least three positions each way.
            // Without a border, 23 rows can start at row 1, 2 or 3, the last ending on row 25, so
            // each opening must succeed.
            const int rows = 1 + below(23 - 2 * b), cols = 1 + below(78 - 2 * b);
            Window w;
            OpenFormWindow(w, 1 + b + below(static_cast<std::size_t>(26 - rows - 2 * b)),
                           1 + b + below(static_cast<std::size_t>(81 - cols - 2 * b)), rows, cols,
                           {.border = border, .attribute = below(8) << 8});
            ASSERT_EQ(status, 0) << "step " << step;
            open.push_back(w);
        } else if (what == 1 || what == 2) {
            // Any window, the whole screen too, at any position, also partly outside its area.
            const std::size_t pick = static_cast<std::size_t>(below(open.size() + 1));
            // The bottom entry of the stack is the whole screen. The lookup is dereferenced
            // unchecked, which holds because closed windows are erased from the list.
            detail::WindowRecord& w = pick == open.size() ? detail::state().windows.front()
                                                          : *detail::find_window(open[pick].id);
            // Rows run from -1 to w.rows and columns from -5 to w.cols + 4, so writes also start
            // outside the window on all four sides and have to be clipped.
            const int row0 = below(static_cast<std::size_t>(w.rows + 2)) - 1;
            const int col0 = below(static_cast<std::size_t>(w.cols + 10)) - 5;
            const auto attribute = static_cast<pc::Byte>(random());
            const int length = below(40);
            if (what == 1)
                detail::put_text(w, row0, col0,
                                 std::string(static_cast<std::size_t>(length),
                                             static_cast<char>('a' + step % 26)),
                                 attribute);
            else
                detail::put_blanks(w, row0, col0, length, attribute);
        } else if (what == 3) {
            // Only the run-time's stack changes its order; this list is merely a set of handles
            // and need not match it.
            CurrentFormWindow(open[static_cast<std::size_t>(below(open.size()))]);
        } else {
            const auto at = open.begin() + below(open.size());
            // Close before erasing: the handle is needed for the call, and the list must
            // afterwards name open windows only.
            CloseFormWindow(*at);
            open.erase(at);
        }
        // The expectation is built from the windows' own cells, so this compares what is painted
        // with what the windows hold, after each step and over all 2000 cells.
        const std::vector<pc::Cell> expected = stacked_screen(25, 80);
        const pc::Byte* vm = machine().video_memory();
        for (int cell = 0; cell < 25 * 80; ++cell) {
            const pc::Cell shown{vm[2 * cell], vm[2 * cell + 1]};
            ASSERT_EQ(shown, expected[static_cast<std::size_t>(cell)])
                << "step " << step << " (" << what << "): row " << cell / 80 << ", column "
                << cell % 80;
        }
    }
}

TEST_F(ScreenTest, ClosingAWindowThatIsNotOnTop) {
    Window a, b;
    OpenFormWindow(a, 2, 2, 5, 30, bordered());
    DisplayAt(2, 1, {Value("window a")});
    OpenFormWindow(b, 4, 10, 5, 30, bordered());
    DisplayAt(1, 1, {Value("window b")});
    CloseFormWindow(a);
    // Seven characters are read, not eight: the last letter's cell, column 8 counted from 0, lies
    // under the corner of b's frame.
    EXPECT_EQ(text_at(2, 1, 7), "       ");   // a's text is gone
    EXPECT_EQ(text_at(3, 9, 8), "window b");  // b stays whole
    DisplayAt(2, 1, {Value("still b")});      // b is current
    EXPECT_EQ(text_at(4, 9, 7), "still b");
}

TEST_F(ScreenTest, CurrentWindowComesToTheTopAndIsRepainted) {
    Window a, b;
    OpenFormWindow(a, 2, 2, 5, 30, bordered());
    DisplayAt(3, 1, {Value("aaaaaaaaaaaa")});
    OpenFormWindow(b, 3, 6, 5, 30, bordered());
    // Window b hides the text from its fourth character on; bringing a to the top must show all
    // twelve again without the program writing them anew.
    CurrentFormWindow(a);
    EXPECT_EQ(text_at(3, 1, 12), "aaaaaaaaaaaa");
    DisplayAt(1, 1, {Value("a again")});
    EXPECT_EQ(text_at(1, 1, 7), "a again");
}

TEST_F(ScreenTest, DisplayItems) {
    Window w;
    OpenFormWindow(w, 2, 2, 5, 60, bordered());
    // Items follow each other without gaps. Clipped drops the trailing blanks of the ten-character
    // value, so the bar stands right after "ab"; the unclipped six-character value below keeps its
    // four blanks.
    DisplayAt(
        1, 1,
        {Value("Total: "), Value(std::int16_t{250}), Clipped(Value(Char<10>("ab"))), Value("|")});
    EXPECT_EQ(text_at(1, 1, 14), "Total: 250ab| ");
    DisplayAt(2, 1, {Value(Char<6>("ab")), Value("|")});
    EXPECT_EQ(text_at(2, 1, 8), "ab    | ");
    DisplayAt(3, 5, {Clipped(Value(Char<6>()))});  // an empty clipped value writes nothing
    EXPECT_EQ(status, 0);
    DisplayAt(2, 1, {Value("r")}, attr::kReverse);
    EXPECT_EQ(attr(2, 1), 0x70);
    struct Pos {
        int row, col;
    };
    // Each position is one step outside the 5 by 60 area. Starting outside is an error, unlike
    // text that runs over the edge.
    for (Pos p : {Pos{0, 1}, Pos{6, 1}, Pos{1, 0}, Pos{1, 61}}) {
        DisplayAt(p.row, p.col, {Value("x")});
        EXPECT_EQ(status, code::kOutsideWindow) << p.row << "," << p.col;
    }
}

TEST_F(ScreenTest, MessageAndPromptLinesFollowTheOptions) {
    SetMessageLine(kLastLine);
    SetPromptLine(kLastLine + 1);
    Window a;
    OpenFormWindow(a, 2, 2, 10, 50, bordered());
    ShowMessage("hello");
    // Ten rows from screen row 2 end on row 11, which is 10 when counted from 0.
    EXPECT_EQ(text_at(10, 1, 5), "hello");  // the window's last line
    ShowMessage("");
    EXPECT_EQ(text_at(10, 1, 5), "     ");

    SetPromptLine(1);  // changes the current window at once
    std::int16_t unused = 0;
    keys("x");
    Char<1> answer;
    PromptStep("Answer: ", answer, PromptKind::OneKey);
    EXPECT_EQ(answer.view(), "x");
    // The prompt is gone once it is answered, so the check looks through the screens the console
    // was shown, not at video memory.
    EXPECT_TRUE(console().was_shown("Answer: "));

    WindowOptions own = bordered();
    own.prompt_line = 3;
    Window b, c;
    OpenFormWindow(b, 14, 2, 5, 50, own);          // keeps its own line
    OpenFormWindow(c, 14, 60, 5, 10, bordered());  // takes the option: line 1
    keys("y");
    PromptStep("Q?", answer, PromptKind::OneKey);
    bool on_line_1 = false;
    for (const std::string& shot : console().snapshots()) {
        std::istringstream lines(shot);
        std::string line;
        for (int r = 0; r <= 14; ++r) std::getline(lines, line);  // row 14: window c's line 1
        // The frame character right before the text shows that the prompt starts in the window's
        // first column. Snapshots are UTF-8, hence not the byte B3h.
        if (line.find("\u2502Q?") != std::string::npos) on_line_1 = true;
    }
    EXPECT_TRUE(on_line_1) << console().snapshots().back();
    (void)unused;
}

TEST_F(ScreenTest, PromptForOneKeyAndForALine) {
    Window w;
    OpenFormWindow(w, 10, 2, 4, 78, bordered(attr::kCyan));
    SetPromptLine(2);
    Char<1> one;
    struct OneKeyCase {
        const char* script;
        const char* answer;
        int result;
    };
    // The order of the cases matters, as they share one variable: Esc is a listed key, so its code
    // 27 is returned and the answer keeps the "q" of the case before. F3 is not listed and is
    // passed over, and Enter alone answers with a blank.
    for (OneKeyCase c :
         {OneKeyCase{"p", "p", 0}, OneKeyCase{"<Enter>", " ", 0}, OneKeyCase{"<F3>q", "q", 0},
          OneKeyCase{"<Esc>", "q", 27}, OneKeyCase{"é", "\x82", 0}, OneKeyCase{"α", "\xE0", 0}}) {
        keys(c.script);
        EXPECT_EQ(PromptStep("Send Output to: ", one, PromptKind::OneKey, {key::kEsc}), c.result);
        EXPECT_EQ(one.view(), c.answer) << c.script;
    }
    Char<74> text;
    // Typing inserts: "hellx" is corrected to "hello", then Home and "say " put the new text in
    // front.
    keys("hellx<BS>o<Home>say <Enter>");
    EXPECT_EQ(PromptStep("    ", text, PromptKind::Line, {key::kEsc}), 0);
    EXPECT_EQ(text.clipped(), "say hello");
    EXPECT_EQ(text_at(12, 1, 20), std::string(20, ' '));  // the prompt line is cleared
    // The prompt takes 4 of the window's 78 columns and leaves 74. The last six z are dropped, and
    // Enter still ends the entry.
    keys(std::string(80, 'z') + "<Enter>");
    PromptStep("    ", text, PromptKind::Line);
    EXPECT_EQ(text.view(), std::string(74, 'z'));  // the field ends at the window's edge
    // Every code page 437 character from 32 up: é 82h, α E0h (a character, which takes no
    // scan code after it), ñ A4h, the box corner DAh.
    keys("Café α<Left><Left>ñ<End>┌<Enter>");
    // Two steps left put the cursor before the blank, so ñ lands after é, and End returns behind α
    // for the corner. The z from the previous answer do not remain in the field.
    PromptStep("    ", text, PromptKind::Line);
    EXPECT_EQ(text.clipped(), "Caf\x82\xA4 \xE0\xDA");
    // Starting from 0 makes the null below proof that the failed conversion did assign something.
    std::int16_t number = 0;
    keys("x9<Enter>");
    PromptStep("n: ", number, PromptKind::Line);
    EXPECT_EQ(number, sql::kNullSmallInt);  // "x9" does not convert: the message, no stop
    EXPECT_EQ(status, 0);
}

TEST_F(ScreenTest, SleepRunsOnTheMachineClockAndShowsTheScreen) {
    ShowMessage("wait");
    const double before = machine().now_seconds();
    // The count is taken after the message, which presents the screen itself, so a rise can only
    // come from the sleep.
    const int presents = console().presents();
    SleepSeconds(2);
    EXPECT_GE(machine().now_seconds() - before, 2.0);
    EXPECT_LT(machine().now_seconds() - before, 3.0);
    EXPECT_GT(console().presents(), presents);
    EXPECT_TRUE(console().was_shown("wait"));
}

TEST_F(ScreenTest, AMessageIsShownBeforeTheWorkItAnnounces) {
    ShowMessage("Please wait . . .  ");
    EXPECT_TRUE(console().was_shown("Please wait . . .  "));  // no key wait, no sleep came between
    ShowMessage("");
}

// A report to standard output: on the console it stays on the screen and writes from the
// current window's top-left; elsewhere the terminal is given back. Either way the next screen
// statement repaints what the report wrote.
TEST_F(ScreenTest, LeavingTheScreenForAReportAndComingBack) {
    for (const bool on_console : {true, false}) {
        SCOPED_TRACE(on_console);
        // Each round needs a fresh start: this drops the windows and state of the one before and
        // binds the machine again. With argc 0 the null argument list is never read.
        StartProgram(0, nullptr, machine());
        console().set_console_streams(on_console, on_console);
        // The counter runs on through both rounds, so only the difference is compared.
        const int leaves = console().leaves();
        Window w, report;
        OpenFormWindow(w, 5, 5, 3, 20, bordered());
        DisplayAt(1, 1, {Value("kept")});
        // This window covers the first one completely, so "kept" can reappear only through a
        // repaint.
        OpenFormWindow(report, 2, 3, 10, 30, {});
        LeaveScreenForReport();
        EXPECT_EQ(console().leaves() - leaves, on_console ? 0 : 1);
        if (on_console) {
            // The cursor goes to the report window's first cell: row 2, column 3, less one each.
            // The "Z" written next lands there, and the other branch writes the same cell
            // directly.
            EXPECT_EQ(machine().cursor().row, 1);
            EXPECT_EQ(machine().cursor().col, 2);
        }
        // What the report wrote meanwhile.
        if (on_console)
            machine().standard_output().write("Z");
        else
            machine().video_memory()[(1 * 80 + 2) * 2] = 'Z';
        // The cell with the "Z" belongs to the bare screen once this window is closed, so it must
        // turn blank again.
        CloseFormWindow(report);
        DisplayAt(2, 1, {Value("back")});
        EXPECT_EQ(text_at(1, 2, 1), " ");
        EXPECT_EQ(text_at(4, 4, 4), "kept");
        EXPECT_EQ(text_at(5, 4, 4), "back");
        CloseFormWindow(w);
    }
}

TEST_F(ScreenTest, KeyCodes) {
    keys("<F1><F10><Esc><Up><PgDn><S-Tab>a<Enter>α");
    std::vector<int> got;
    Window w;
    OpenFormWindow(w, 5, 5, 3, 20, bordered());
    Char<1> c;
    // The prompt returns each listed key: a simple way to read the codes.
    for (int i = 0; i < 9; ++i)
        got.push_back(PromptStep("", c, PromptKind::OneKey,
                                 {key::kF1, key::kF10, key::kEsc, key::kUp, key::kPgDn,
                                  key::kShiftTab, 'a', key::kEnter, 0xE0}));
    // A listed key is returned by its code even if it is an ordinary character or Enter, which
    // would otherwise give 0. The script holds nine keys for nine prompts, so one lost or split
    // key would shift all the results after it.
    EXPECT_EQ(got, (std::vector<int>{3000, 3009, 27, key::kUp, key::kPgDn, key::kShiftTab, 'a', 13,
                                     0xE0}));
}

}  // namespace
}  // namespace rt
