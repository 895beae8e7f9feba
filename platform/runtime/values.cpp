// Values: taking a value into a variable, concatenation, the built-in functions, three-valued
// comparison, and the typed value stack with the calling protocol of application functions.
#include "platform/ascii/ascii.h"
#include "platform/runtime/internal.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <cstring>

namespace rt {

namespace {

// A NULL-aware text of a number: "" for NULL.
std::string number_text(const Value& v) {
    if (v.is_null()) return {};
    return std::to_string(v.number);
}

// A text already at or over the width comes back whole, never cut, so a caller with a hard limit
// has to check the size itself.
std::string right_aligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Takes a value into a typed target through the SQL layer's conversions; a failure shows the
// conversion message and leaves the target NULL.
template <typename T>
void let_number(T& target, const Value& v, T null_value) {
    sql::Out out(target);
    // The NULL goes in after the failed store, so nothing a partial conversion left in the target
    // survives. The program goes on after the warning.
    if (out.store(v) != 0) {
        target = null_value;
        detail::warn(code::kConversion);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Taking values into variables
// ---------------------------------------------------------------------------------------------

std::string as_text(const Value& v) {
    switch (v.type) {
        // Trailing blanks stay in a Char text here; clipped() and length() are where they are
        // dropped.
        case sql::Type::Char: return v.text;
        case sql::Type::SmallInt:
        case sql::Type::Integer:
        case sql::Type::Serial: return number_text(v);
        case sql::Type::Date:
            if (v.is_null()) return {};
            return sql::format_date(Date{static_cast<std::int32_t>(v.number)},
                                    sql::DateFormat::from_environment());
        case sql::Type::Decimal: return v.decimal.to_string();
    }
    return {};
}

// The target needs width + 1 bytes, the last for the NUL. A longer text is cut without an error:
// "INVOICES" at width 4 gives "INVO", and "AB" gives "AB" and two blanks.
void LetChar(char* target, std::size_t width, const Value& v) {
    std::string text = as_text(v);
    std::size_t n = 0;
    for (; n < width && n < text.size() && text[n] != '\0'; ++n) target[n] = text[n];
    for (; n < width; ++n) target[n] = ' ';
    target[width] = '\0';
}

void Let(std::int16_t& target, const Value& v) { let_number(target, v, sql::kNullSmallInt); }
void Let(std::int32_t& target, const Value& v) { let_number(target, v, sql::kNullInteger); }
void Let(Date& target, const Value& v) { let_number(target, v, Date{}); }
void Let(Decimal& target, const Value& v) { let_number(target, v, Decimal::null()); }

// A Char value is cut or padded on the right, while other types are right-aligned and never cut,
// since a number missing digits would read as a different number: 12345 at width 4 gives "****".
std::string detail::field_text(const Value& v, int width) {
    if (width <= 0) return {};
    const auto w = static_cast<std::size_t>(width);
    std::string text;
    if (v.type == sql::Type::Char) {
        text = v.text.substr(0, w);
        text.resize(w, ' ');
        return text;
    }
    text = as_text(v);
    if (text.size() > w) return std::string(w, '*');  // a number too wide for its field
    return right_aligned(std::move(text), w);
}

// ---------------------------------------------------------------------------------------------
// Concatenation and the built-ins
// ---------------------------------------------------------------------------------------------

std::int32_t AssignConcatTo(char* target, std::size_t width, std::initializer_list<Value> parts) {
    std::string result;
    for (const Value& v : parts) {
        switch (v.type) {
            // Six places hold the longest SmallInt, "-32768", and the eleven below hold
            // "-2147483648", so numbers keep a fixed column: 42 adds four blanks and "42", and
            // NULL adds blanks only.
            case sql::Type::SmallInt: result += right_aligned(number_text(v), 6); break;
            case sql::Type::Integer:
            case sql::Type::Serial: result += right_aligned(number_text(v), 11); break;
            case sql::Type::Date:
                // as_text gives "" for a NULL date; blanks of the format's width keep the parts
                // after it in their columns.
                result +=
                    v.is_null()
                        ? std::string(
                              static_cast<std::size_t>(sql::DateFormat::from_environment().width()),
                              ' ')
                        : as_text(v);
                break;
            default: result += as_text(v); break;
        }
    }
    // Trailing blanks are no overflow: only what shows must fit.
    if (ascii::trimmed_right(result).size() > width) {
        // Nothing has been written to the target yet, so it keeps its old content on overflow.
        status = code::kStringOverflow;
        return status;
    }
    // This both pads a short result and drops surplus trailing blanks, so the copy below has
    // exactly width bytes to read.
    result.resize(width, ' ');
    std::memcpy(target, result.data(), width);
    target[width] = '\0';
    status = 0;
    return 0;
}

Value clipped(const Value& v) {
    const std::string text = v.type == sql::Type::Char ? v.clipped() : as_text(v);
    return Value::char_of(text, static_cast<int>(text.size()));
}

int length(const Value& v) {
    if (v.type == sql::Type::Char) return static_cast<int>(v.clipped().size());
    return static_cast<int>(ascii::trimmed_right(as_text(v)).size());
}

std::string upshift(std::string_view s) { return ascii::upper(s); }

Decimal divide(std::int32_t a, std::int32_t b) {
    // NULL is an ordinary integer value here, so it must be caught before the arithmetic. A zero
    // divisor also gives NULL and leaves the status alone.
    if (a == sql::kNullInteger || b == sql::kNullInteger || b == 0) return Decimal::null();
    return Decimal::from_int(a) / Decimal::from_int(b);
}

std::int32_t mod(std::int32_t a, std::int32_t b) {
    if (a == sql::kNullInteger || b == sql::kNullInteger || b == 0) return sql::kNullInteger;
    // The remainder takes the sign of a: mod(-7, 3) is -1.
    return a % b;
}

std::int16_t to_smallint(const Decimal& d) {
    if (d.is_null()) return sql::kNullSmallInt;
    const double x = d.to_double();
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. -32768 itself also becomes NULL; 32767.9 passes and gives 32767.
    if (x <= -32768.0 || x >= 32768.0) return sql::kNullSmallInt;
    return static_cast<std::int16_t>(x);  // the fraction is dropped
}

// ---------------------------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------------------------

namespace {

// -1, 0 or 1; nullopt when either value is NULL or they do not compare.
std::optional<int> compare(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return std::nullopt;
    const bool a_char = a.type == sql::Type::Char, b_char = b.type == sql::Type::Char;
    if (a_char && b_char) {
        std::string x = a.clipped(), y = b.clipped();
        // Padding to equal length makes the shorter text compare as if followed by blanks: "AB"
        // sorts after "AB" plus a tab, which a plain compare would reverse.
        const std::size_t n = std::max(x.size(), y.size());
        x.resize(n, ' ');
        y.resize(n, ' ');
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    auto as_decimal = [](const Value& v) -> std::optional<Decimal> {
        switch (v.type) {
            case sql::Type::Decimal: return v.decimal;
            case sql::Type::Char: {
                std::string t = v.clipped();
                // For an all-blank text the search returns npos, and erase then empties the
                // string.
                t.erase(0, t.find_first_not_of(' '));
                return Decimal::parse(t);
            }
            default: return Decimal::from_int(v.number);
        }
    };
    std::optional<Decimal> x = as_decimal(a), y = as_decimal(b);
    if (!x || !y) return std::nullopt;
    std::optional<std::strong_ordering> o = Decimal::compare(*x, *y);
    if (!o) return std::nullopt;
    return std::is_lt(*o) ? -1 : (std::is_gt(*o) ? 1 : 0);
}

}  // namespace

// An optional holding false still counts as true in a condition, so callers must test the value
// inside it and handle nullopt apart.
std::optional<bool> equal(const Value& a, const Value& b) {
    std::optional<int> c = compare(a, b);
    if (!c) return std::nullopt;
    return *c == 0;
}

std::optional<bool> less(const Value& a, const Value& b) {
    std::optional<int> c = compare(a, b);
    if (!c) return std::nullopt;
    return *c < 0;
}

// ---------------------------------------------------------------------------------------------
// The value stack and the calling protocol
// ---------------------------------------------------------------------------------------------

void push(Value v) { detail::state().stack.push_back(std::move(v)); }

// Results come off in reverse: after pushing 1 and then 2, the first pop gives 2.
Value pop() {
    std::vector<Value>& stack = detail::state().stack;
    if (stack.empty()) StopOnError("", 0, code::kArgCount);  // a callee took more than it got
    Value v = std::move(stack.back());
    stack.pop_back();
    return v;
}

int stack_depth() { return static_cast<int>(detail::state().stack.size()); }

// depth_before must be taken before the arguments are pushed. From depth 1, one argument makes 2;
// a callee that pops it and pushes two results leaves 3, cut back to 1.
void CallIgnoringResults(Function f, int nargs, int depth_before) {
    f(nargs);
    std::vector<Value>& stack = detail::state().stack;
    if (depth_before >= 0 && static_cast<std::size_t>(depth_before) < stack.size())
        stack.resize(static_cast<std::size_t>(depth_before));
}

void CallForResults(Function f, int nargs, int expected, std::string_view module,
                    std::source_location where) {
    // Only the count the callee returns is checked, not the stack, so it must match what was
    // pushed. The results stay on the stack for the caller to pop.
    const int got = f(nargs);
    if (got != expected) StopOnError(module, static_cast<int>(where.line()), code::kResultCount);
}

// Belongs before the callee's first pop: with too few arguments, pop would take values belonging
// to its callers.
void CheckArgCount(int nargs, int expected, std::string_view module, std::source_location where) {
    if (nargs != expected) StopOnError(module, static_cast<int>(where.line()), code::kArgCount);
}

}  // namespace rt
