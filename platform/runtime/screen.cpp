// The run-time's screen: the options, attribute words, the window stack drawn into the machine's
// video memory, DISPLAY, the message line, SLEEP, PROMPT, and the keys as run-time key codes.
//
// Every window keeps its own cells (border included). A cell is written into video memory only
// where no window above covers it, so closing any window, or making one current, repaints its
// area bottom-up from the cells that remain, which also removes whatever the viewer side wrote
// straight into video memory over that area.
#include "platform/runtime/internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

namespace rt {

namespace detail {

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State{}; }

void note_failure(int code, std::string text) {
    state().detail = std::move(text);
    state().detail_code = code;
}

pc::Machine& machine() { return pc::machine(); }

int screen_rows() { return pc::machine().display_mode().rows; }
int screen_cols() { return pc::machine().display_mode().cols; }

int WindowRecord::line_of(int setting) const {
    int line = setting >= kLastLine ? rows - 1 - (setting - kLastLine) : setting;
    return std::clamp(line, 0, std::max(rows - 1, 0));
}

namespace {

constexpr pc::Byte kScreenAttribute = 0x07;  // what no window covers

// The index of cell (r, c) in a row-major grid `cols` wide, computed in std::size_t; with
// c = 0 and r = the number of rows it is the grid's size.
std::size_t grid_index(int r, int c, int cols) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
           static_cast<std::size_t>(c);
}

// The whole screen as the bottom window, made when the first screen statement needs it.
void ensure_base() {
    State& s = state();
    if (!s.windows.empty()) return;
    WindowRecord base;
    base.id = 0;
    base.rows = screen_rows();
    base.cols = screen_cols();
    base.attribute = attr::kWhite;
    base.message_line = s.message_line;
    base.prompt_line = s.prompt_line;
    base.comment_line = s.comment_line;
    base.form_line = s.form_line;
    base.cells.assign(grid_index(base.rows, 0, base.cols), Cell{' ', kScreenAttribute});
    s.windows.push_back(std::move(base));
}

// A rectangle of screen cells, 0-based, with its end row and column outside it.
struct Rect {
    int top = 0, left = 0;      // the first row and column
    int bottom = 0, right = 0;  // one past the last row and column
    bool empty() const { return top >= bottom || left >= right; }
};

// The cells a window covers on the screen, border included.
Rect outer_rect(const WindowRecord& w) {
    const int top = w.outer_top() - 1, left = w.outer_left() - 1;
    return {top, left, top + w.outer_rows(), left + w.outer_cols()};
}

// The cells two rectangles share (an empty rectangle when none).
Rect intersection(const Rect& a, const Rect& b) {
    return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
            std::min(a.right, b.right)};
}

// Whether every cell of `inner` lies in `outer`.
bool covers(const Rect& outer, const Rect& inner) {
    return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
           outer.right >= inner.right;
}

// A window cell is two bytes, the character and then the attribute, exactly as video memory
// holds a cell, so runs of cells are copied into video memory as they are.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);

// Writes `count` cells to video memory from a 0-based screen position, which the caller has
// clipped to the screen.
void write_video(pc::Machine& m, int r0, int c0, const Cell* cells, int count) {
    pc::Byte* vm = m.video_memory();
    const std::size_t at = grid_index(r0, c0, m.display_mode().cols) * 2;
    std::memcpy(vm + at, cells, static_cast<std::size_t>(count) * sizeof(Cell));
}

// The window's cell at a 0-based screen position (which the window contains).
const Cell* cell_at(const WindowRecord& w, int r0, int c0) {
    const int top = w.outer_top() - 1, left = w.outer_left() - 1;
    return &w.cells[grid_index(r0 - top, c0 - left, w.outer_cols())];
}

// Sends cells [first, last) of a 0-based inner row of a window to video memory where no window
// above it covers them; nothing when the window is not on the stack.
void show_row(WindowRecord& w, int row0, int first, int last) {
    const std::vector<WindowRecord>& ws = state().windows;
    const std::less<const WindowRecord*> before;
    if (ws.empty() || before(&w, ws.data()) || before(&ws.back(), &w)) return;
    pc::Machine& m = pc::machine();
    const pc::DisplayMode& mode = m.display_mode();
    const int sr = w.row - 1 + row0;
    if (sr < 0 || sr >= mode.rows) return;
    const int left = std::max(w.col - 1 + first, 0);
    const int right = std::min<int>(w.col - 1 + last, mode.cols);
    // The columns of the run that the windows above cover, as a list of spans.
    std::vector<std::pair<int, int>> hidden;
    for (const WindowRecord* above = &w + 1; above <= &ws.back(); ++above) {
        const Rect r = outer_rect(*above);
        if (sr < r.top || sr >= r.bottom || r.right <= left || r.left >= right) continue;
        hidden.emplace_back(std::max(r.left, left), std::min(r.right, right));
    }
    std::sort(hidden.begin(), hidden.end());
    int c = left;
    for (const auto& [from, to] : hidden) {
        if (from > c) write_video(m, sr, c, cell_at(w, sr, c), from - c);
        c = std::max(c, to);
    }
    if (c < right) write_video(m, sr, c, cell_at(w, sr, c), right - c);
}

// Fills a new window's cells: blanks in its attribute, the border, the form's texts.
void paint_new(WindowRecord& w) {
    const pc::Byte a = own_attribute(w);
    w.cells.assign(grid_index(w.outer_rows(), 0, w.outer_cols()), Cell{' ', a});
    if (w.border) {
        const int R = w.outer_rows(), C = w.outer_cols();
        auto at = [&](int r, int c) -> Cell& { return w.cells[grid_index(r, c, C)]; };
        for (int c = 1; c < C - 1; ++c) at(0, c) = at(R - 1, c) = Cell{0xC4, a};
        for (int r = 1; r < R - 1; ++r) at(r, 0) = at(r, C - 1) = Cell{0xB3, a};
        at(0, 0) = Cell{0xDA, a};
        at(0, C - 1) = Cell{0xBF, a};
        at(R - 1, 0) = Cell{0xC0, a};
        at(R - 1, C - 1) = Cell{0xD9, a};
    }
    if (w.form) {
        const int b = w.border ? 1 : 0;
        for (const auto& [pos, text] : w.form->texts) {
            const int r = pos.first - 1, c0 = pos.second - 1;
            if (r < 0 || r >= w.rows) continue;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const int c = c0 + static_cast<int>(i);
                if (c < 0 || c >= w.cols) continue;
                w.cells[grid_index(r + b, c + b, w.outer_cols())] =
                    Cell{static_cast<pc::Byte>(text[i]), a};
            }
        }
    }
}

}  // namespace

void ensure_screen() {
    State& s = state();
    ensure_base();
    if (s.screen_mode) return;
    s.screen_mode = true;
    pc::machine().enter_screen();
    repaint_all();
}

WindowRecord& current_window() {
    ensure_base();
    return state().windows.back();
}

WindowRecord* find_window(int id) {
    if (id == 0) return nullptr;
    for (WindowRecord& w : state().windows)
        if (w.id == id) return &w;
    return nullptr;
}

void repaint(int top0, int left0, int rows, int cols) {
    const std::vector<WindowRecord>& ws = state().windows;
    const Rect area = intersection({top0, left0, top0 + rows, left0 + cols},
                                   {0, 0, screen_rows(), screen_cols()});
    if (area.empty()) return;
    pc::Machine& m = pc::machine();
    // The windows are painted bottom-up, each over the ones below, starting from the highest
    // window that covers the whole area (nothing beneath it shows); where none does, from the
    // blank screen.
    std::size_t first = ws.size();
    while (first > 0 && !covers(outer_rect(ws[first - 1]), area)) --first;
    if (first == 0) {
        const std::vector<Cell> blanks(static_cast<std::size_t>(area.right - area.left),
                                       Cell{' ', kScreenAttribute});
        for (int r = area.top; r < area.bottom; ++r)
            write_video(m, r, area.left, blanks.data(), area.right - area.left);
    } else {
        --first;
    }
    for (std::size_t i = first; i < ws.size(); ++i) {
        const Rect part = intersection(outer_rect(ws[i]), area);
        if (part.empty()) continue;
        for (int r = part.top; r < part.bottom; ++r)
            write_video(m, r, part.left, cell_at(ws[i], r, part.left), part.right - part.left);
    }
}

void repaint_all() { repaint(0, 0, screen_rows(), screen_cols()); }

namespace {

// The part of a run of `length` cells from a 0-based inner position that lies inside the
// window: columns [first, last) of the row, whose cells it returns; nullptr when none does.
Cell* inner_run(WindowRecord& w, int row0, int col0, long long length, int& first, int& last) {
    if (row0 < 0 || row0 >= w.rows || length <= 0) return nullptr;
    first = std::max(col0, 0);
    last = static_cast<int>(std::min<long long>(col0 + length, w.cols));
    if (first >= last) return nullptr;
    const int b = w.border ? 1 : 0;
    return &w.cells[grid_index(row0 + b, b, w.outer_cols())];
}

}  // namespace

void put_text(WindowRecord& w, int row0, int col0, std::string_view text, pc::Byte attr) {
    int first = 0, last = 0;
    Cell* row = inner_run(w, row0, col0, static_cast<long long>(text.size()), first, last);
    if (!row) return;
    for (int c = first; c < last; ++c)
        row[c] = Cell{static_cast<pc::Byte>(text[static_cast<std::size_t>(c - col0)]), attr};
    show_row(w, row0, first, last);
}

void put_blanks(WindowRecord& w, int row0, int col0, int count, pc::Byte attr) {
    int first = 0, last = 0;
    Cell* row = inner_run(w, row0, col0, count, first, last);
    if (!row) return;
    std::fill(row + first, row + last, Cell{' ', attr});
    show_row(w, row0, first, last);
}

void clear_line(WindowRecord& w, int row0) { put_blanks(w, row0, 0, w.cols, own_attribute(w)); }

pc::Byte own_attribute(const WindowRecord& w) {
    if (w.id == 0) return kScreenAttribute;
    return pc_attribute(w.attribute);
}

pc::Byte attribute_for(const WindowRecord& w, int attribute_word) {
    if (attribute_word == attr::kOwnAttribute) return own_attribute(w);
    return pc_attribute(attribute_word);
}

void cursor_to(const WindowRecord& w, int row0, int col0) {
    const int r = w.row - 1 + row0, c = w.col - 1 + col0;
    if (r < 0 || c < 0 || r >= screen_rows() || c >= screen_cols()) return;
    pc::machine().bios_set_cursor_pos(0, static_cast<pc::Byte>(r), static_cast<pc::Byte>(c));
}

namespace {

// Extended keys (0 and a scan code) as run-time key codes.
struct ScanKey {
    pc::Byte scan;
    int code;
};
// clang-format off
constexpr ScanKey kScanKeys[] = {
    {pc::scan::kF1,   key::kF1},   {pc::scan::kF2,   key::kF2},   {pc::scan::kF3,  key::kF3},
    {pc::scan::kF4,   key::kF4},   {pc::scan::kF5,   key::kF5},   {pc::scan::kF6,  key::kF6},
    {pc::scan::kF7,   key::kF7},   {pc::scan::kF8,   key::kF8},   {pc::scan::kF9,  key::kF9},
    {pc::scan::kF10,  key::kF10},
    {pc::scan::kUp,   key::kUp},   {pc::scan::kDown, key::kDown}, {pc::scan::kLeft, key::kLeft},
    {pc::scan::kRight, key::kRight},
    {pc::scan::kPgUp, key::kPgUp}, {pc::scan::kPgDn, key::kPgDn},
    {pc::scan::kHome, key::kHome}, {pc::scan::kEnd,  key::kEnd},
    {pc::scan::kIns,  key::kIns},  {pc::scan::kDel,  key::kDel},
    {pc::scan::kShiftTab, key::kShiftTab},
};
// clang-format on
constexpr int kOtherExtended = 2100;  // other extended keys: 2100 + scan code

}  // namespace

// A key with a character is that character, whatever its code (E0h is α here, not the prefix
// of an extended key: those come as 0 and their scan code).
int key_code(pc::Key k) {
    if (k.ch != 0) return k.ch == 127 ? key::kBackspace : k.ch;
    for (const ScanKey& s : kScanKeys)
        if (s.scan == k.scan) return s.code;
    return kOtherExtended + k.scan;
}

int read_key() { return key_code(pc::machine().read_key()); }

bool printable(int key) { return key >= 32 && key <= 255 && key != 127; }

bool LineEdit::apply(int key) {
    if (printable(key)) {
        if (text.size() < max_chars) text.insert(pos++, 1, static_cast<char>(key));
    } else if (key == key::kBackspace) {
        if (pos > 0) text.erase(--pos, 1);
    } else if (key == key::kDel) {
        if (pos < text.size()) text.erase(pos, 1);
    } else if (key == key::kLeft) {
        if (pos > 0) --pos;
    } else if (key == key::kRight) {
        if (pos < text.size()) ++pos;
    } else if (key == key::kHome) {
        pos = 0;
    } else if (key == key::kEnd) {
        pos = text.size();
    } else {
        return false;
    }
    return true;
}

int edit_line(LineEdit& line, const std::function<void(const LineEdit&)>& show,
              const std::function<bool(int)>& ends) {
    for (;;) {
        show(line);
        const int k = read_key();
        if (ends(k) || !line.apply(k)) return k;
    }
}

void warn(int code) {
    if (!pc::machine_bound()) return;
    ShowMessage(message_for(code));
}

}  // namespace detail

using detail::State;
using detail::WindowRecord;

// ---------------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------------

void SetHelpFile(std::string_view dos_path) { detail::state().help_file = std::string(dos_path); }
void SetHelpKey(int key) { detail::state().help_key = key; }
void SetInsertKey(int key) { detail::state().insert_key = key; }
void SetAcceptKey(int key) { detail::state().accept_key = key; }

void SetMessageLine(int line) {
    State& s = detail::state();
    s.message_line = line;
    if (!s.windows.empty()) s.windows.back().message_line = line;
}

void SetPromptLine(int line) {
    State& s = detail::state();
    s.prompt_line = line;
    if (!s.windows.empty()) s.windows.back().prompt_line = line;
}

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

namespace {

// The attribute word's colours as PC colours (the bright foreground and the plain background).
struct Colour {
    std::string_view name;  // as DBCOLOR names it
    pc::Byte bright;        // foreground with the intensity bit
    pc::Byte plain;         // the three colour bits
};
// clang-format off
constexpr Colour kColours[8] = {
    {"WHITE",   0x0F, 7},
    {"YELLOW",  0x0E, 6},
    {"MAGENTA", 0x0D, 5},
    {"RED",     0x0C, 4},
    {"CYAN",    0x0B, 3},
    {"GREEN",   0x0A, 2},
    {"BLUE",    0x09, 1},
    {"BLACK",   0x08, 0},
};
// clang-format on

// The colour index that the first word of DBCOLOR names; black when none.
int dbcolor_index() {
    const char* env = std::getenv("DBCOLOR");
    if (!env) return 7;
    std::string_view v(env);
    const std::size_t end = v.find_first_of("/ ");
    const std::string word = upshift(v.substr(0, end));
    for (int i = 0; i < 8; ++i)
        if (kColours[i].name == word) return i;
    return 7;
}

}  // namespace

pc::Byte pc_attribute(int word) {
    if (word < 0) word = attr::kWhite;
    const int colour = word == attr::kDbColor ? dbcolor_index() : (word >> 8) & 7;
    if (word != attr::kDbColor && (word & attr::kReverse)) {
        if (colour == 7) return 0x07;  // black reversed stays readable
        return static_cast<pc::Byte>(kColours[colour].plain << 4);
    }
    return kColours[colour].bright;
}

// ---------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------

namespace {

void open_window(Window& w, int row, int col, int rows, int cols, const WindowOptions& o,
                 std::shared_ptr<const Form> form) {
    State& s = detail::state();
    detail::ensure_screen();
    if (w.is_open() && detail::find_window(w.id)) {
        status = code::kWindowOpen;
        return;
    }
    WindowRecord r;
    r.row = row;
    r.col = col;
    r.rows = rows;
    r.cols = cols;
    r.border = o.border;
    r.attribute = o.attribute < 0 ? attr::kWhite : o.attribute;
    if (rows < 1 || cols < 1 || r.outer_top() < 1 || r.outer_left() < 1 ||
        r.outer_top() + r.outer_rows() - 1 > detail::screen_rows() ||
        r.outer_left() + r.outer_cols() - 1 > detail::screen_cols()) {
        status = code::kWindowFit;
        return;
    }
    r.message_line = o.message_line.value_or(s.message_line);
    r.prompt_line = o.prompt_line.value_or(s.prompt_line);
    r.comment_line = o.comment_line.value_or(s.comment_line);
    r.form_line = o.form_line.value_or(s.form_line);
    r.form = std::move(form);
    r.id = s.next_window_id++;
    detail::paint_new(r);
    s.windows.push_back(std::move(r));
    const WindowRecord& top = s.windows.back();
    detail::repaint(top.outer_top() - 1, top.outer_left() - 1, top.outer_rows(), top.outer_cols());
    w.id = top.id;
    status = 0;
}

}  // namespace

void OpenFormWindow(Window& w, int row, int col, int rows, int cols, const WindowOptions& options) {
    open_window(w, row, col, rows, cols, options, nullptr);
}

void OpenFormWindow(Window& w, int row, int col, std::string_view form_path,
                    const WindowOptions& options) {
    detail::ensure_screen();
    if (w.is_open() && detail::find_window(w.id)) {
        status = code::kWindowOpen;
        return;
    }
    std::string message;
    std::int32_t rc = 0;
    std::shared_ptr<const Form> form = detail::load_form(form_path, message, rc);
    if (!form) {
        detail::note_failure(rc, message);
        status = rc;
        return;
    }
    const int rows = form->rows, cols = form->cols;
    open_window(w, row, col, rows, cols, options, std::move(form));
}

namespace {

// The record of an open window handle, with the screen entered (which may rebuild the records);
// nullptr and kNoWindow when the handle is not open.
WindowRecord* open_record(const Window& w) {
    if (!detail::find_window(w.id)) {
        status = code::kNoWindow;
        return nullptr;
    }
    detail::ensure_screen();
    return detail::find_window(w.id);
}

}  // namespace

void CloseFormWindow(Window& w) {
    State& s = detail::state();
    WindowRecord* r = open_record(w);
    if (!r) return;
    const int top = r->outer_top() - 1, left = r->outer_left() - 1;
    const int rows = r->outer_rows(), cols = r->outer_cols();
    s.windows.erase(s.windows.begin() + (r - s.windows.data()));
    detail::repaint(top, left, rows, cols);
    w.id = 0;
    status = 0;
}

void CurrentFormWindow(Window& w) {
    State& s = detail::state();
    WindowRecord* r = open_record(w);
    if (!r) return;
    WindowRecord moved = std::move(*r);
    s.windows.erase(s.windows.begin() + (r - s.windows.data()));
    s.windows.push_back(std::move(moved));
    const WindowRecord& top = s.windows.back();
    detail::repaint(top.outer_top() - 1, top.outer_left() - 1, top.outer_rows(), top.outer_cols());
    status = 0;
}

// ---------------------------------------------------------------------------------------------
// DISPLAY, MESSAGE, SLEEP
// ---------------------------------------------------------------------------------------------

void DisplayAt(int row, int col, std::initializer_list<Item> items, int attribute) {
    detail::ensure_screen();
    WindowRecord& w = detail::current_window();
    if (row < 1 || row > w.rows || col < 1 || col > w.cols) {
        status = code::kOutsideWindow;
        return;
    }
    std::string text;
    for (const Item& item : items) {
        if (item.clip)
            text += item.v.type == sql::Type::Char ? item.v.clipped() : as_text(item.v);
        else
            text += as_text(item.v);
    }
    detail::put_text(w, row - 1, col - 1, text, detail::attribute_for(w, attribute));
    status = 0;
}

void DisplayToField(std::string_view field, const Value& v, int attribute) {
    detail::ensure_screen();
    WindowRecord& w = detail::current_window();
    if (w.form) {
        for (const FormField& f : w.form->fields) {
            if (f.name != field) continue;
            detail::put_text(w, f.row - 1, f.col - 1, detail::field_text(v, f.width),
                             detail::attribute_for(w, attribute));
            status = 0;
            return;
        }
    }
    status = code::kNoField;
}

void ShowMessage(std::string_view text) {
    detail::ensure_screen();
    WindowRecord& w = detail::current_window();
    const int line = w.line_of(w.message_line);
    detail::clear_line(w, line);
    detail::put_text(w, line, 0, text, detail::own_attribute(w));
    // A message announces what comes next ("Please wait . . .  " before a query): it is shown at
    // once, not only when the program next waits for a key.
    if (!text.empty()) pc::machine().present();
    status = 0;
}

void SleepSeconds(int seconds) {
    if (seconds < 0) seconds = 0;
    pc::machine().sleep_seconds(static_cast<double>(seconds));
    status = 0;
}

// ---------------------------------------------------------------------------------------------
// PROMPT
// ---------------------------------------------------------------------------------------------

int PromptStep(std::string_view text, const sql::Out& answer, PromptKind kind,
               std::initializer_list<int> on_keys) {
    detail::ensure_screen();
    WindowRecord& w = detail::current_window();
    const int id = w.id;
    const int line = w.line_of(w.prompt_line);
    detail::clear_line(w, line);
    detail::put_text(w, line, 0, text, detail::own_attribute(w));
    const int field_col = static_cast<int>(text.size());
    int width = std::max(0, w.cols - field_col);
    if (answer.type() == sql::Type::Char && answer.width() > 0)
        width = std::min(width, answer.width());
    auto listed = [&](int k) {
        return std::find(on_keys.begin(), on_keys.end(), k) != on_keys.end();
    };
    // The prompt's window stays the same record while keys are read (nothing else runs).
    auto window = [&]() -> WindowRecord& {
        WindowRecord* r = detail::find_window(id);
        return r ? *r : detail::current_window();
    };
    auto finish = [&](int result) {
        detail::clear_line(window(), line);
        status = 0;
        return result;
    };
    auto store = [&](const std::string& typed) {
        if (answer.store(Value(std::string_view(typed))) != 0) {
            answer.store(Value::null_of(answer.type(), answer.width()));
            detail::warn(code::kConversion);
        }
    };

    if (kind == PromptKind::OneKey) {
        detail::cursor_to(w, line, std::min(field_col, w.cols - 1));
        for (;;) {
            const int k = detail::read_key();
            if (listed(k)) return finish(k);
            if (k == key::kEnter || k == key::kInterrupt) {
                store("");
                return finish(0);
            }
            if (detail::printable(k)) {
                store(std::string(1, static_cast<char>(k)));
                return finish(0);
            }
        }
    }

    detail::LineEdit entry{"", 0, static_cast<std::size_t>(width)};
    auto show = [&](const detail::LineEdit& l) {
        WindowRecord& cur = window();
        std::string shown = l.text;
        shown.resize(static_cast<std::size_t>(width), ' ');
        detail::put_text(cur, line, field_col, shown, detail::own_attribute(cur));
        detail::cursor_to(cur, line, std::min(field_col + static_cast<int>(l.pos), cur.cols - 1));
    };
    for (;;) {
        const int k = detail::edit_line(entry, show, listed);
        if (listed(k)) return finish(k);
        if (k == key::kEnter) {
            store(entry.text);
            return finish(0);
        }
        if (k == key::kInterrupt) {
            store("");
            return finish(0);
        }
    }
}

}  // namespace rt
