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

std::int32_t ConstructQueryTo(char* target, std::size_t width,
                              const std::vector<std::string>& columns,
                              const std::vector<std::string>& fields) {
    detail::ensure_screen();
    detail::WindowRecord& w0 = detail::current_window();
    const int id = w0.id;
    std::vector<FormField> entry;
    for (const std::string& name : fields) {
        const FormField* found = nullptr;
        if (w0.form)
            for (const FormField& f : w0.form->fields)
                if (f.name == name) found = &f;
        if (!found || columns.size() != fields.size()) {
            detail::note_failure(code::kNoField, "The criteria entry names the field \"" + name +
                                                     "\", which the current form does not have.");
            status = code::kNoField;
            return status;
        }
        entry.push_back(*found);
    }
    auto window = [&]() -> detail::WindowRecord& {
        detail::WindowRecord* r = detail::find_window(id);
        return r ? *r : detail::current_window();
    };
    const detail::State& s = detail::state();
    std::vector<std::string> typed(entry.size());
    const pc::Byte own = detail::own_attribute(w0);
    // While the entry runs its fields show in reverse video, so the user sees where to type;
    // afterwards they take the window's own attribute again.
    const auto reverse = static_cast<pc::Byte>(((own & 0x07) << 4) | ((own >> 4) & 0x07));
    pc::Byte field_attr = reverse;
    // A value may be longer than its field: the field then shows the part around the cursor.
    std::size_t field = 0, pos = 0;
    auto shown_from = [&](std::size_t i) -> std::size_t {
        const auto width = static_cast<std::size_t>(entry[i].width);
        return i == field && pos >= width ? pos - width + 1 : 0;
    };
    auto show = [&](std::size_t i) {
        std::string t = typed[i].substr(std::min(shown_from(i), typed[i].size()));
        t.resize(static_cast<std::size_t>(entry[i].width), ' ');
        detail::put_text(window(), entry[i].row - 1, entry[i].col - 1, t, field_attr);
    };
    for (std::size_t i = 0; i < entry.size(); ++i) show(i);

    const std::size_t n = entry.size();
    bool noticed = false;  // a field's notice stands on the message line
    // The field being edited is a line of up to kMaxTyped characters; its text is typed[field].
    auto show_field = [&](const detail::LineEdit& line) {
        typed[field] = line.text;
        pos = line.pos;
        show(field);
        const int col = entry[field].col - 1 + static_cast<int>(pos - shown_from(field));
        detail::cursor_to(window(), entry[field].row - 1, col);
    };
    auto ends_entry = [&](int k) { return k == s.accept_key || k == key::kInterrupt; };
    while (n > 0) {
        detail::LineEdit line{typed[field], pos, detail::kMaxTyped};
        const int k = detail::edit_line(line, show_field, ends_entry);  // shown as it ends
        if (ends_entry(k)) {
            // A value that its number or date field cannot hold keeps the entry in that field,
            // with a notice on the message line, instead of a query the database refuses.
            std::size_t bad = n;
            std::string notice;
            for (std::size_t i = 0; i < n && bad == n; ++i) {
                notice = detail::criteria_field_error(entry[i].type, typed[i]);
                if (!notice.empty()) bad = i;
            }
            if (bad == n) break;
            const std::size_t left = field;
            field = bad;
            pos = typed[field].size();
            show(left);
            ShowMessage(notice);
            noticed = true;
            continue;
        }
        if (k == key::kTab || k == key::kEnter || k == key::kDown) {
            const std::size_t left = field;
            field = (field + 1) % n;
            pos = typed[field].size();
            show(left);
        } else if (k == key::kUp || k == key::kShiftTab) {
            const std::size_t left = field;
            field = (field + n - 1) % n;
            pos = typed[field].size();
            show(left);
        }
    }
    if (n == 0) {
        // Nothing to enter: the entry still waits for its end.
        for (;;) {
            const int k = detail::read_key();
            if (k == s.accept_key || k == key::kInterrupt) break;
        }
    }

    if (noticed) ShowMessage("");
    field_attr = own;
    pos = 0;
    field = n;  // no field is being edited: each shows from its start
    for (std::size_t i = 0; i < n; ++i) show(i);

    const std::string text = detail::criteria_text(columns, typed);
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
