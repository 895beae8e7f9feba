// Array display: a program array shown in a screen array of the current form, one page of
// records at a time, the current row in reverse video. The caller's key list is matched before
// the accept key; after the caller's action the display goes on with the same count and row.
#include "platform/runtime/internal.h"

#include <algorithm>

namespace rt {

struct ArrayDisplay::State {
    std::span<const ArrayRow> rows;  // the program array
    std::vector<int> keys;           // keys returned to the caller
    std::vector<FormField> fields;   // the first record's fields, in record order
    int page = 1;                    // records of the screen array
    int count = 0;                   // filled rows
    int current = 1;                 // current row, from 1
    int top = 1;                     // the row shown in the first record
    int window_id = 0;
    bool valid = false;    // the screen array was found
    bool running = false;  // registered as a running display
};

namespace {

void unregister(ArrayDisplay::State* s) {
    auto& ds = detail::state().displays;
    ds.erase(std::remove(ds.begin(), ds.end(), s), ds.end());
    s->running = false;
}

// Draws the shown page; `highlight` false draws the current row plainly.
bool draw(ArrayDisplay::State& s, bool highlight) {
    detail::WindowRecord* w = detail::find_window(s.window_id);
    if (!w && s.window_id == 0 && !detail::state().windows.empty())
        w = &detail::state().windows.front();
    if (!w) return false;
    const pc::Byte own = detail::own_attribute(*w);
    const pc::Byte rev = detail::attribute_for(*w, (w->attribute & 0x700) | attr::kReverse);
    for (int k = 0; k < s.page; ++k) {
        const int r = s.top + k;  // program row, from 1
        const bool filled = r <= s.count;
        const bool current = highlight && filled && r == s.current;
        const pc::Byte a = current ? rev : own;
        const ArrayRow* values = filled ? &s.rows[static_cast<std::size_t>(r - 1)] : nullptr;
        for (std::size_t j = 0; j < s.fields.size(); ++j) {
            const FormField& f = s.fields[j];
            const int row0 = f.row - 1 + k, col0 = f.col - 1;
            if (values && j < values->size())
                detail::put_text(*w, row0, col0, detail::field_text((*values)[j], f.width), a);
            else
                detail::put_blanks(*w, row0, col0, f.width, a);
        }
    }
    if (!s.fields.empty())
        detail::cursor_to(*w, s.fields.front().row - 1 + (s.current - s.top),
                          s.fields.front().col - 1);
    return true;
}

}  // namespace

void SetArrayCount(int count) { detail::state().pending_array_count = std::max(0, count); }

ArrayDisplay::ArrayDisplay(std::string_view screen_array, std::span<const ArrayRow> program_array,
                           std::vector<int> keys)
    : state(std::make_unique<State>()) {
    State& s = *state;
    s.rows = program_array;
    s.keys = std::move(keys);
    s.count = std::min(detail::state().pending_array_count, static_cast<int>(program_array.size()));
    detail::ensure_screen();
    detail::WindowRecord& w = detail::current_window();
    s.window_id = w.id;
    if (w.form) {
        for (const ScreenArray& a : w.form->arrays) {
            if (a.name != screen_array) continue;
            s.page = a.rows;
            for (const std::string& name : a.fields)
                for (const FormField& f : w.form->fields)
                    if (f.name == name) s.fields.push_back(f);
            s.valid = true;
        }
    }
    if (!s.valid) {
        detail::note_failure(code::kNoField,
                             "The form of the current window has no screen array \"" +
                                 std::string(screen_array) + "\".");
        status = code::kNoField;
        return;
    }
    detail::state().displays.push_back(&s);
    s.running = true;
    status = 0;
}

ArrayDisplay::~ArrayDisplay() {
    if (state && state->running) unregister(state.get());
}

int DisplayArrayStep(ArrayDisplay& display) {
    ArrayDisplay::State& s = *display.state;
    if (!s.valid) {
        status = code::kNoField;
        return -1;
    }
    if (!s.running) {
        detail::state().displays.push_back(&s);
        s.running = true;
    }
    detail::ensure_screen();
    const detail::State& rs = detail::state();
    for (;;) {
        if (!draw(s, true)) {
            status = code::kNoWindow;
            return -1;
        }
        const int k = detail::read_key();
        if (std::find(s.keys.begin(), s.keys.end(), k) != s.keys.end()) {
            status = 0;
            return k;
        }
        if (k == rs.accept_key || k == key::kInterrupt) {
            status = 0;
            return -1;
        }
        if (k == rs.help_key) {
            if (display.help > 0) ShowHelpMessage(display.help);
            continue;
        }
        if (s.count == 0) continue;
        const int last_top = std::max(1, s.count - s.page + 1);
        switch (k) {
            case key::kUp:
                if (s.current > 1) --s.current;
                break;
            case key::kDown:
                if (s.current < s.count) ++s.current;
                break;
            case key::kPgDn:
                if (s.top + s.page <= s.count) {
                    s.top = std::min(s.top + s.page, last_top);
                    s.current = std::min(s.current + s.page, s.count);
                } else {
                    s.current = s.count;
                }
                break;
            case key::kPgUp:
                if (s.top > 1) {
                    s.top = std::max(1, s.top - s.page);
                    s.current = std::max(1, s.current - s.page);
                } else {
                    s.current = 1;
                }
                break;
            case key::kHome: s.current = 1; break;
            case key::kEnd: s.current = s.count; break;
            default: break;
        }
        if (s.current < s.top) s.top = s.current;
        if (s.current >= s.top + s.page) s.top = s.current - s.page + 1;
        s.top = std::clamp(s.top, 1, last_top);  // a full page whenever the rows allow
    }
}

void EndDisplayArray(ArrayDisplay& display) {
    ArrayDisplay::State& s = *display.state;
    if (s.running) unregister(&s);
    if (s.valid) draw(s, false);
    status = 0;
}

int CurrentArrayRow() {
    const auto& ds = detail::state().displays;
    if (ds.empty()) return 1;
    const ArrayDisplay::State* s = ds.back();
    return s->count == 0 ? 1 : s->current;
}

}  // namespace rt
