// Query by example: the criteria entry over form fields and the criteria text it builds.
//
// Every typed value goes into the text as a double-quoted literal with a double quote inside it
// doubled, so that nothing typed can leave its literal and change the statement; the SQL layer
// reads each literal beside its column (a number, a date in the DBDATE form, or a text).
#include "platform/ascii/ascii.h"
#include "platform/runtime/internal.h"

#include <algorithm>
#include <cstring>

namespace rt {

namespace detail {

namespace {

std::string_view trim(std::string_view s) {
    s = ascii::trimmed_right(s);
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

std::string literal(std::string_view v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// The value without its escaping backslashes ("a\*b" is the text a*b).
std::string unescaped(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

// The position of the first unescaped character of `set`, or npos.
std::size_t find_unescaped(std::string_view v, std::string_view set) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\') {
            ++i;
            continue;
        }
        if (set.find(v[i]) != std::string_view::npos) return i;
    }
    return std::string_view::npos;
}

// The parts of a list "a|b|c", each trimmed.
std::vector<std::string_view> split_list(std::string_view v) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t bar = find_unescaped(v, "|");
        parts.push_back(trim(v.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        v = v.substr(bar + 1);
    }
    return parts;
}

constexpr std::size_t kMaxTyped = 200;  // characters one criteria field takes

// Relational operators that may lead a value, longest first.
constexpr std::string_view kRelational[] = {">=", "<=", "<>", "!=", ">", "<", "="};

}  // namespace

namespace {

// What a condition compares its column with: the values (escapes removed) and whether it is a
// pattern.
struct Operands {
    std::vector<std::string> values;
    bool pattern = false;
};

// The condition of one value that is no list: an operator, a range, a pattern or a plain value.
std::string single_condition(const std::string& col, std::string_view v, Operands* seen = nullptr) {
    Operands scratch;
    Operands& o = seen ? *seen : scratch;
    if (v == "=") return col + " is null";
    for (std::string_view op : kRelational) {
        if (v.substr(0, op.size()) != op) continue;
        const std::string_view rest = trim(v.substr(op.size()));
        if (rest.empty()) {
            if (op == "<>" || op == "!=") return col + " is not null";
            break;  // an operator alone is taken as the text it is
        }
        o.values.push_back(unescaped(rest));
        return col + " " + std::string(op) + " " + literal(o.values.back());
    }
    if (const std::size_t colon = find_unescaped(v, ":"); colon != std::string_view::npos) {
        o.values.push_back(unescaped(trim(v.substr(0, colon))));
        o.values.push_back(unescaped(trim(v.substr(colon + 1))));
        return col + " between " + literal(o.values[o.values.size() - 2]) + " and " +
               literal(o.values.back());
    }
    if (find_unescaped(v, "*?[") != std::string_view::npos) {
        o.pattern = true;
        return col + " matches " + literal(v);
    }
    o.values.push_back(unescaped(v));
    return col + " = " + literal(o.values.back());
}

}  // namespace

std::string criteria_condition(std::string_view column, std::string_view typed) {
    const std::string_view v = trim(typed);
    const std::string col(column);
    if (v.empty()) return {};
    if (find_unescaped(v, "|") == std::string_view::npos) return single_condition(col, v);
    // A list: plain values become one IN test; a list that also holds a pattern, a range or an
    // operator joins each part's own condition with " or ".
    std::vector<std::string_view> parts;
    for (std::string_view part : split_list(v))
        if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return {};
    const bool plain = std::all_of(parts.begin(), parts.end(), [&](std::string_view part) {
        return single_condition(col, part) == col + " = " + literal(unescaped(part));
    });
    std::string out;
    if (plain) {
        for (std::string_view part : parts) {
            if (!out.empty()) out += ',';
            out += literal(unescaped(part));
        }
        return col + " in (" + out + ")";
    }
    for (std::string_view part : parts)
        out += (out.empty() ? "(" : " or ") + single_condition(col, part);
    return out + ")";
}

std::string criteria_field_error(sql::Type type, std::string_view typed) {
    if (type == sql::Type::Char) return {};
    const std::string_view v = trim(typed);
    if (v.empty()) return {};
    const bool is_date = type == sql::Type::Date;
    const sql::DateFormat dates = sql::DateFormat::from_environment();
    for (std::string_view part : split_list(v)) {
        if (part.empty()) continue;
        Operands o;
        single_condition("c", part, &o);
        if (o.pattern) return "Patterns are for character fields only.";
        for (const std::string& value : o.values) {
            if (is_date ? !sql::parse_date(value, dates).has_value()
                        : !sql::Decimal::parse(trim(value)).has_value())
                return "\"" + value + (is_date ? "\" is not a date." : "\" is not a number.");
        }
    }
    return {};
}

std::string criteria_text(const std::vector<std::string>& columns,
                          const std::vector<std::string>& typed) {
    std::string text;
    for (std::size_t i = 0; i < columns.size() && i < typed.size(); ++i) {
        const std::string condition = criteria_condition(columns[i], typed[i]);
        if (condition.empty()) continue;
        if (!text.empty()) text += " and ";
        text += condition;
    }
    return text.empty() ? std::string(" 1=1") : text;
}

}  // namespace detail

namespace {

// The criteria entry over fields of the current window's form: the user types a value into
// each field, moves between them, and ends with the accept key or an interrupt. While the
// entry runs its fields show in reverse video, so the user sees where to type; afterwards they
// take the window's own attribute again. A value may be longer than its field: the field then
// shows the part around the cursor.
class CriteriaEntry {
public:
    CriteriaEntry(const detail::WindowRecord& window, std::vector<FormField> fields)
        : id_(window.id),
          fields_(std::move(fields)),
          typed_(fields_.size()),
          own_(detail::own_attribute(window)),
          attribute_(static_cast<pc::Byte>(((own_ & 0x07) << 4) | ((own_ >> 4) & 0x07))) {}

    // Runs the entry until it ends with every value one its field can hold; the fields show
    // their values from their start in the window's attribute afterwards.
    void run() {
        show_all();
        if (fields_.empty()) {
            // Nothing to enter: the entry still waits for its end.
            while (!ends_entry(detail::read_key())) {
            }
        }
        while (!fields_.empty() && !step()) {
        }
        if (noticed_) ShowMessage("");
        attribute_ = own_;
        pos_ = 0;
        field_ = fields_.size();  // no field is being edited: each shows from its start
        show_all();
    }
    const std::vector<std::string>& typed() const { return typed_; }

private:
    // The window of the entry, or the current one when it has gone.
    detail::WindowRecord& window() const {
        detail::WindowRecord* r = detail::find_window(id_);
        return r ? *r : detail::current_window();
    }
    bool ends_entry(int k) const { return k == detail::state().accept_key || k == key::kInterrupt; }
    // The first character of field i that shows.
    std::size_t shown_from(std::size_t i) const {
        const auto width = static_cast<std::size_t>(fields_[i].width);
        return i == field_ && pos_ >= width ? pos_ - width + 1 : 0;
    }
    void show(std::size_t i) const {
        std::string t = typed_[i].substr(std::min(shown_from(i), typed_[i].size()));
        t.resize(static_cast<std::size_t>(fields_[i].width), ' ');
        detail::put_text(window(), fields_[i].row - 1, fields_[i].col - 1, t, attribute_);
    }
    void show_all() const {
        for (std::size_t i = 0; i < fields_.size(); ++i) show(i);
    }
    // The field being edited is a line of up to kMaxTyped characters; its text is
    // typed_[field_].
    void show_line(const detail::LineEdit& line) {
        typed_[field_] = line.text;
        pos_ = line.pos;
        show(field_);
        const int col = fields_[field_].col - 1 + static_cast<int>(pos_ - shown_from(field_));
        detail::cursor_to(window(), fields_[field_].row - 1, col);
    }
    // Moves the editing to another field, its cursor after its value.
    void move_to(std::size_t next) {
        const std::size_t left = field_;
        field_ = next;
        pos_ = typed_[field_].size();
        show(left);
    }
    // One edit of the current field up to a key it leaves to the entry; true when the entry
    // has ended. A value that its number or date field cannot hold keeps the entry in that
    // field, with a notice on the message line, instead of a query the database refuses.
    bool step() {
        detail::LineEdit line{typed_[field_], pos_, detail::kMaxTyped};
        const int k = detail::edit_line(
            line, [this](const detail::LineEdit& l) { show_line(l); },
            [this](int key) { return ends_entry(key); });  // shown as it ends
        const std::size_t n = fields_.size();
        if (ends_entry(k)) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::string notice = detail::criteria_field_error(fields_[i].type, typed_[i]);
                if (notice.empty()) continue;
                move_to(i);
                ShowMessage(notice);
                noticed_ = true;
                return false;
            }
            return true;
        }
        if (k == key::kTab || k == key::kEnter || k == key::kDown) move_to((field_ + 1) % n);
        if (k == key::kUp || k == key::kShiftTab) move_to((field_ + n - 1) % n);
        return false;
    }

    int id_;                           // the window of the entry
    std::vector<FormField> fields_;    // the criteria fields, in the order of the columns
    std::vector<std::string> typed_;   // what each holds
    pc::Byte own_;                     // the window's own attribute
    pc::Byte attribute_;               // the attribute the fields show in
    std::size_t field_ = 0, pos_ = 0;  // the field being edited and its cursor
    bool noticed_ = false;             // a field's notice stands on the message line
};

}  // namespace

std::int32_t ConstructQueryTo(char* target, std::size_t width,
                              const std::vector<std::string>& columns,
                              const std::vector<std::string>& fields) {
    detail::ensure_screen();
    const detail::WindowRecord& window = detail::current_window();
    std::vector<FormField> entry;
    for (const std::string& name : fields) {
        const FormField* found = nullptr;
        if (window.form)
            for (const FormField& f : window.form->fields)
                if (f.name == name) found = &f;
        if (!found || columns.size() != fields.size()) {
            detail::note_failure(code::kNoField, "The criteria entry names the field \"" + name +
                                                     "\", which the current form does not have.");
            status = code::kNoField;
            return status;
        }
        entry.push_back(*found);
    }
    CriteriaEntry criteria(window, std::move(entry));
    criteria.run();
    const std::string text = detail::criteria_text(columns, criteria.typed());
    if (text.size() > width) {
        status = code::kCriteriaTooLong;
        return status;
    }
    std::memset(target, ' ', width);
    std::memcpy(target, text.data(), text.size());
    target[width] = '\0';
    status = 0;
    return 0;
}

}  // namespace rt
