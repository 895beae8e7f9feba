// The host-variable value types of the SQL client: DATE day numbers, exact DECIMAL(16) numbers,
// the typed Value, dates in the DBDATE form and the conversion of a value into an output host
// variable (Out::store).
//
// Divisions:
//   1. Date
//   2. Decimal
//   3. Value
//   4. DBDATE forms
//   5. Out::store: conversion into a host variable
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ascii/ascii.h"
#include "platform/sql/internal.h"
#include "platform/sql/sql.h"

namespace sql {

// ---------------------------------------------------------------------------------------------
// 1. Date
// ---------------------------------------------------------------------------------------------

namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar, shifted so that the result
// for 1 January 1970 is 0 (the usual civil-days algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Day 0 of the DATE type, 31 December 1899, in civil days.
const std::int64_t kDayZero = days_from_civil(1899, 12, 31);

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

Date Date::from_ymd(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        return Date{};
    return Date{static_cast<std::int32_t>(
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kDayZero)};
}

Date::Ymd Date::to_ymd() const {
    const std::int64_t z = static_cast<std::int64_t>(day) + kDayZero + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Day 0 (31 December 1899) was a Sunday.
int Date::weekday() const { return static_cast<int>(((day % 7) + 7) % 7); }

// ---------------------------------------------------------------------------------------------
// 2. Decimal
// ---------------------------------------------------------------------------------------------

namespace {

__extension__ using Wide = __int128;

constexpr int kDigits = 16;                              // significant digits kept
constexpr std::int64_t kLimit = 10'000'000'000'000'000;  // 10^16: first mantissa too large

Wide pow10_wide(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

int digit_count(Wide v) {
    if (v < 0) v = -v;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Divides by 10^n, the dropped part rounding the result half away from zero.
Wide shift_round(Wide m, int n) {
    if (n <= 0) return m;
    if (n > 38) return 0;
    const Wide p = pow10_wide(n);
    Wide q = m / p;
    Wide r = m % p;
    if (r < 0) r = -r;
    if (r * 2 >= p) q += m < 0 ? -1 : 1;
    return q;
}

}  // namespace

// Builds a Decimal from a wide mantissa, cutting it to 16 significant digits.
static Decimal make_decimal(Wide m, int scale) {
    Wide limit = kLimit;
    if (m >= limit || m <= -limit) {
        const int excess = digit_count(m) - kDigits;
        m = shift_round(m, excess);
        scale -= excess;
        if (m >= limit || m <= -limit) {  // rounding carried into a 17th digit: it is a 0
            m /= 10;
            scale -= 1;
        }
        // The digits ran out: zeros left at the end by the rounding say nothing.
        while (scale > 0 && m % 10 == 0) {
            m /= 10;
            scale -= 1;
        }
    }
    return Decimal::from_parts(static_cast<std::int64_t>(m), scale);
}

Decimal Decimal::from_int(std::int64_t value) { return make_decimal(value, 0); }

Decimal Decimal::from_parts(std::int64_t mantissa, int scale) {
    if (mantissa >= kLimit || mantissa <= -kLimit) return make_decimal(mantissa, scale);
    Decimal d;
    d.mantissa_ = mantissa;
    d.scale_ = scale;
    d.null_ = false;
    return d;
}

Decimal Decimal::from_double(double value) {
    if (!std::isfinite(value)) return {};
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    auto parsed = parse(buffer);
    if (!parsed) return {};
    // Drop trailing zeros that the exponent form brings in ("1.50e+00" is 1.5).
    Decimal d = *parsed;
    while (d.scale_ > 0 && d.mantissa_ % 10 == 0) {
        d.mantissa_ /= 10;
        d.scale_ -= 1;
    }
    return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    text = ascii::trimmed_right(text.substr(i));
    i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Wide m = 0;
    int scale = 0;
    int significant = 0;   // digits taken into m, leading zeros not counted
    int dropped = 0;       // digits before the point beyond the 16 kept
    int round_digit = -1;  // the first digit dropped, for rounding
    bool any_digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        any_digit = true;
        const int digit = c - '0';
        if (significant < kDigits) {
            if (digit != 0 || significant > 0) ++significant;
            m = m * 10 + digit;
            if (point) ++scale;
        } else {
            if (round_digit < 0) round_digit = digit;
            if (!point) ++dropped;
        }
    }
    if (!any_digit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        int exponent = 0;
        auto [ptr, ec] = std::from_chars(text.data() + i + (i < text.size() && text[i] == '+'),
                                         text.data() + text.size(), exponent);
        if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
        if (exponent > 300 || exponent < -300) return std::nullopt;
        scale -= exponent;
    } else if (i != text.size()) {
        return std::nullopt;
    }
    scale -= dropped;
    if (round_digit >= 5) m += 1;
    if (negative) m = -m;
    return make_decimal(m, scale);
}

double Decimal::to_double() const {
    if (null_) return 0.0;
    return std::strtod(to_string().c_str(), nullptr);
}

std::string Decimal::to_string() const {
    if (null_) return {};
    std::string digits = std::to_string(mantissa_ < 0 ? -mantissa_ : mantissa_);
    std::string out = mantissa_ < 0 ? "-" : "";
    if (scale_ <= 0) {
        out += digits;
        if (mantissa_ != 0) out.append(static_cast<std::size_t>(-scale_), '0');
        return out;
    }
    const auto scale = static_cast<std::size_t>(scale_);
    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    out += digits.substr(0, digits.size() - scale);
    out += '.';
    out += digits.substr(digits.size() - scale);
    return out;
}

Decimal Decimal::rounded(int decimals) const {
    if (null_ || scale_ <= decimals) return *this;
    return make_decimal(shift_round(mantissa_, scale_ - decimals), decimals);
}

namespace {

// Brings two decimals to a common scale. When their scales lie far apart, the finer one is first
// rounded to 22 places below the coarser one's units: those places lie beyond the 16 significant
// digits of any sum.
void align(const Decimal& a, const Decimal& b, Wide& ma, Wide& mb, int& scale) {
    Wide m1 = a.mantissa(), m2 = b.mantissa();
    int s1 = a.scale(), s2 = b.scale();
    if (s1 > s2 + 22) {
        m1 = shift_round(m1, s1 - (s2 + 22));
        s1 = s2 + 22;
    } else if (s2 > s1 + 22) {
        m2 = shift_round(m2, s2 - (s1 + 22));
        s2 = s1 + 22;
    }
    scale = s1 > s2 ? s1 : s2;
    ma = m1 * pow10_wide(scale - s1);
    mb = m2 * pow10_wide(scale - s2);
}

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (a.is_null() || b.is_null()) return {};
    Wide ma, mb;
    int scale;
    align(a, b, ma, mb, scale);
    return make_decimal(ma + mb, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    if (a.is_null() || b.is_null()) return {};
    return a + Decimal::from_parts(-b.mantissa(), b.scale());
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    if (a.is_null() || b.is_null()) return {};
    return make_decimal(static_cast<Wide>(a.mantissa()) * b.mantissa(), a.scale() + b.scale());
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    if (a.is_null() || b.is_null() || b.mantissa() == 0) return {};
    if (a.mantissa() == 0) return Decimal::from_int(0);
    // Enough places that the quotient carries at least 17 digits; truncating it and rounding by
    // its 17th digit rounds half away from zero.
    const int k = 17 + digit_count(b.mantissa()) - digit_count(a.mantissa());
    const Wide q = static_cast<Wide>(a.mantissa()) * pow10_wide(k) / b.mantissa();
    Decimal d = make_decimal(q, a.scale() - b.scale() + k);
    std::int64_t m = d.mantissa();
    int s = d.scale();
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return Decimal::from_parts(m, s);
}

std::optional<std::strong_ordering> Decimal::compare(const Decimal& a, const Decimal& b) {
    if (a.is_null() || b.is_null()) return std::nullopt;
    Wide ma, mb;
    int scale;
    align(a, b, ma, mb, scale);
    return ma <=> mb;
}

// ---------------------------------------------------------------------------------------------
// 3. Value
// ---------------------------------------------------------------------------------------------

Value::Value(std::string_view s)
    : type(Type::Char),
      width(static_cast<std::int16_t>(s.size() > 32767 ? 32767 : s.size())),
      text(s.substr(0, static_cast<std::size_t>(width))) {}

Value Value::char_of(std::string_view s, int width) {
    Value v;
    v.type = Type::Char;
    if (width < 0) width = 0;
    if (width > 32767) width = 32767;
    v.width = static_cast<std::int16_t>(width);
    v.text.assign(s.substr(0, static_cast<std::size_t>(width)));
    v.text.resize(static_cast<std::size_t>(width), ' ');
    return v;
}

Value Value::null_of(Type type, int width) {
    Value v;
    v.type = type;
    switch (type) {
        case Type::Char: return char_of("", width);
        case Type::SmallInt: v.number = kNullSmallInt; break;
        case Type::Integer:
        case Type::Serial:
        case Type::Date: v.number = kNullInteger; break;
        case Type::Decimal: v.decimal = Decimal::null(); break;
    }
    return v;
}

bool Value::is_null() const {
    switch (type) {
        case Type::Char: return text.find_first_not_of(' ') == std::string::npos;
        case Type::SmallInt: return number == kNullSmallInt;
        case Type::Integer:
        case Type::Serial:
        case Type::Date: return number == kNullInteger;
        case Type::Decimal: return decimal.is_null();
    }
    return true;
}

std::string Value::clipped() const { return std::string(ascii::trimmed_right(text)); }

// ---------------------------------------------------------------------------------------------
// 4. DBDATE forms
// ---------------------------------------------------------------------------------------------

DateFormat DateFormat::parse(std::string_view dbdate) {
    DateFormat f;
    DateFormat out;
    std::size_t letters = 0;
    bool seen[3] = {false, false, false};  // M, D, Y
    std::size_t i = 0;
    for (; i < dbdate.size() && letters < 3; ++i) {
        const char c = ascii::upper(dbdate[i]);
        const int slot = c == 'M' ? 0 : c == 'D' ? 1 : c == 'Y' ? 2 : -1;
        if (slot < 0 || seen[slot]) return f;
        seen[slot] = true;
        out.order[letters++] = c;
        if (c == 'Y') {
            if (i + 1 < dbdate.size() && (dbdate[i + 1] == '2' || dbdate[i + 1] == '4')) {
                out.year_digits = dbdate[i + 1] - '0';
                ++i;
            } else {
                return f;  // the year needs its digits
            }
        }
    }
    if (letters < 3) return f;
    const std::string_view rest = dbdate.substr(i);
    if (rest.empty()) {
        out.separator = "/";
    } else if (rest == "0") {
        out.separator = "";
    } else if (rest.size() == 1 && (rest == "/" || rest == "-" || rest == ".")) {
        out.separator = std::string(rest);
    } else {
        return f;
    }
    return out;
}

DateFormat DateFormat::from_environment() {
    const char* value = std::getenv("DBDATE");
    return value == nullptr ? DateFormat{} : parse(value);
}

int DateFormat::width() const { return 4 + year_digits + 2 * static_cast<int>(separator.size()); }

std::string format_date(Date date, const DateFormat& format) {
    if (date.is_null()) return std::string(static_cast<std::size_t>(format.width()), ' ');
    const Date::Ymd ymd = date.to_ymd();
    std::string out;
    out.reserve(static_cast<std::size_t>(format.width()));
    // `digits` decimal digits of a value, with leading zeros.
    const auto put = [&out](int value, int digits) {
        char part[16];
        if (value < 0) {  // a day number before the year 1
            out.append(part, static_cast<std::size_t>(
                                 std::snprintf(part, sizeof part, "%0*d", digits, value)));
            return;
        }
        for (int i = digits - 1; i >= 0; --i) {
            part[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out.append(part, static_cast<std::size_t>(digits));
    };
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) out += format.separator;
        switch (format.order[k]) {
            case 'M': put(ymd.month, 2); break;
            case 'D': put(ymd.day, 2); break;
            default:
                if (format.year_digits == 2)
                    put(ymd.year % 100, 2);
                else
                    put(ymd.year % 10000, 4);
        }
    }
    return out;
}

// Reads a date in the order of the format. The parts may be separated by any one of "/", "-",
// "." or a blank, or not at all, in which case they take their fixed widths (two digits for
// month and day, the format's digits for the year). A year of one or two digits is in the
// 1900s.
std::optional<Date> parse_date(std::string_view text, const DateFormat& format) {
    std::size_t b = 0;
    while (b < text.size() && text[b] == ' ') ++b;
    text = ascii::trimmed_right(text.substr(b));
    if (text.empty()) return std::nullopt;
    int parts[3] = {0, 0, 0};
    int part_digits[3] = {0, 0, 0};
    const bool has_separator = text.find_first_of("/-. ") != std::string_view::npos;
    std::size_t i = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0 && has_separator) {
            if (i >= text.size() || std::strchr("/-. ", text[i]) == nullptr) return std::nullopt;
            ++i;
        }
        const int max_digits =
            has_separator ? 4 : (format.order[k] == 'Y' ? format.year_digits : 2);
        int n = 0, value = 0;
        while (i < text.size() && n < max_digits && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++n;
        }
        if (n == 0 || (!has_separator && n != max_digits)) return std::nullopt;
        parts[k] = value;
        part_digits[k] = n;
    }
    if (i != text.size()) return std::nullopt;
    int year = 0, month = 0, day = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        switch (format.order[k]) {
            case 'M': month = parts[k]; break;
            case 'D': day = parts[k]; break;
            default: year = part_digits[k] <= 2 ? 1900 + parts[k] : parts[k];
        }
    }
    const Date d = Date::from_ymd(year, month, day);
    if (d.is_null()) return std::nullopt;
    return d;
}

// ---------------------------------------------------------------------------------------------
// 5. Out::store
// ---------------------------------------------------------------------------------------------
//
// Conversions into a host variable, by target:
//   CHAR(n)   CHAR cut or padded; a number as its digits, a DATE in the DBDATE form, a DECIMAL in
//             its plain form; NULL as blanks. A number or date wider than n: kValueTooLarge.
//   SMALLINT  a number in range (a DECIMAL loses its fraction); a CHAR holding an integer; NULL
//             as the sentinel. Out of range: kSmallIntTooLarge; a CHAR that is no number:
//             kBadNumber.
//   INTEGER   the same, out of range kValueTooLarge.
//   DATE      a DATE or an integer day number; a CHAR in the DBDATE form (else kBadDate).
//   DECIMAL   any number; a CHAR holding a number (else kBadNumber).
//   Value     a typed Value (a CHAR with a width, or any other type) is converted into its own
//             type and width as the host variables above; an untyped one (a CHAR of width 0,
//             as Value() is) takes the value whole, with its type and width.
// On an error the target keeps what it held.

namespace detail {

std::optional<std::int64_t> whole_part(const Decimal& d, std::int64_t limit) {
    if (d.is_null()) return std::nullopt;
    std::int64_t m = d.mantissa();
    for (int s = d.scale(); s > 0 && m != 0; --s) m /= 10;
    for (int s = d.scale(); s < 0 && m != 0; ++s) {
        if (m > limit / 10 || m < -(limit / 10)) return std::nullopt;
        m *= 10;
    }
    if (m > limit || m < -limit) return std::nullopt;
    return m;
}

}  // namespace detail

namespace {

std::optional<std::int64_t> integer_of(const Value& v, std::int32_t& error) {
    switch (v.type) {
        case Type::SmallInt:
        case Type::Integer:
        case Type::Serial:
        case Type::Date: return v.number;
        case Type::Decimal: {
            // The fraction is dropped, not rounded.
            std::int64_t m = v.decimal.mantissa();
            int s = v.decimal.scale();
            if (s > 18) return 0;
            while (s > 0) {
                m /= 10;
                --s;
            }
            while (s < 0) {
                if (m > INT64_MAX / 10 || m < INT64_MIN / 10) {
                    error = err::kValueTooLarge;
                    return std::nullopt;
                }
                m *= 10;
                ++s;
            }
            return m;
        }
        case Type::Char: {
            const std::string t = v.clipped();
            const std::size_t b = t.find_first_not_of(' ');
            if (b == std::string::npos) {
                error = err::kBadNumber;
                return std::nullopt;
            }
            std::int64_t out = 0;
            const char* first = t.data() + b;
            if (*first == '+') ++first;
            auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), out);
            if (ec == std::errc::result_out_of_range) {
                error = err::kValueTooLarge;
                return std::nullopt;
            }
            if (ec != std::errc{} || ptr != t.data() + t.size()) {
                // "12.0" and the like: a number with a fraction.
                auto d = Decimal::parse(t);
                if (!d) {
                    error = err::kBadNumber;
                    return std::nullopt;
                }
                return integer_of(Value(*d), error);
            }
            return out;
        }
    }
    return std::nullopt;
}

std::string text_of(const Value& v) {
    switch (v.type) {
        case Type::Char: return v.text;
        case Type::SmallInt:
        case Type::Integer:
        case Type::Serial: return std::to_string(v.number);
        case Type::Date:
            return format_date(Date{static_cast<std::int32_t>(v.number)},
                               DateFormat::from_environment());
        case Type::Decimal: return v.decimal.to_string();
    }
    return {};
}

// Characters into CHAR(n) storage of n characters and a NUL: cut at n (or at a NUL in the
// text), padded with blanks.
void put_chars(char* out, std::size_t n, std::string_view text) {
    std::size_t k = 0;
    for (; k < n && k < text.size() && text[k] != '\0'; ++k) out[k] = text[k];
    for (; k < n; ++k) out[k] = ' ';
    out[n] = '\0';
}

std::int32_t store_char(char* out, std::size_t n, const Value& value) {
    if (value.is_null()) {
        put_chars(out, n, {});
        return 0;
    }
    if (value.type == Type::Char) {
        put_chars(out, n, value.text);
        return 0;
    }
    const std::string text = text_of(value);
    if (text.size() > n) return err::kValueTooLarge;
    put_chars(out, n, text);
    return 0;
}

// A number into a whole-number variable of type T, whose smallest value is its NULL; a value
// outside the others gives `too_large`.
template <class T>
std::int32_t store_whole_number(T& out, const Value& value, std::int32_t too_large) {
    constexpr std::int64_t kHigh = std::numeric_limits<T>::max();
    if (value.is_null()) {
        out = std::numeric_limits<T>::min();
        return 0;
    }
    std::int32_t error = 0;
    auto v = integer_of(value, error);
    if (!v) return error == err::kValueTooLarge ? too_large : error;
    if (*v < -kHigh || *v > kHigh) return too_large;
    out = static_cast<T>(*v);
    return 0;
}

std::int32_t store_smallint(std::int16_t& out, const Value& value) {
    return store_whole_number(out, value, err::kSmallIntTooLarge);
}

std::int32_t store_integer(std::int32_t& out, const Value& value) {
    return store_whole_number(out, value, err::kValueTooLarge);
}

std::int32_t store_date(Date& out, const Value& value) {
    if (value.is_null()) {
        out = Date{};
        return 0;
    }
    if (value.type == Type::Char) {
        auto d = parse_date(value.text, DateFormat::from_environment());
        if (!d) return err::kBadDate;
        out = *d;
        return 0;
    }
    return store_whole_number(out.day, value, err::kValueTooLarge);
}

std::int32_t store_decimal(Decimal& out, const Value& value) {
    if (value.is_null()) {
        out = Decimal::null();
        return 0;
    }
    switch (value.type) {
        case Type::Decimal: out = value.decimal; return 0;
        case Type::Char: {
            auto d = Decimal::parse(value.text);
            if (!d) return err::kBadNumber;
            out = *d;
            return 0;
        }
        default: out = Decimal::from_int(value.number); return 0;
    }
}

// A typed Value keeps its type and width and takes the value converted into them.
std::int32_t store_typed_value(Value& target, Type kind, int width, const Value& value) {
    switch (kind) {
        case Type::Char: {
            const auto n = static_cast<std::size_t>(width);
            if (!value.is_null() && value.type != Type::Char && text_of(value).size() > n)
                return err::kValueTooLarge;
            target.text.resize(n);
            return store_char(target.text.data(), n, value);  // the NUL goes at text[n]
        }
        case Type::SmallInt: {
            auto v = static_cast<std::int16_t>(target.number);
            std::int32_t code = store_smallint(v, value);
            if (code == 0) target.number = v;
            return code;
        }
        case Type::Integer:
        case Type::Serial: {
            auto v = static_cast<std::int32_t>(target.number);
            std::int32_t code = store_integer(v, value);
            if (code == 0) target.number = v;
            return code;
        }
        case Type::Date: {
            Date v{static_cast<std::int32_t>(target.number)};
            std::int32_t code = store_date(v, value);
            if (code == 0) target.number = v.day;
            return code;
        }
        case Type::Decimal: return store_decimal(target.decimal, value);
    }
    return 0;
}

}  // namespace

std::int32_t Out::store(const Value& value) const {
    if (whole_value_) {
        auto& target = *static_cast<Value*>(target_);
        if (kind_ == Type::Char && width_ == 0) {
            target = value;
            return 0;
        }
        return store_typed_value(target, kind_, width_, value);
    }
    switch (kind_) {
        case Type::Char:
            return store_char(static_cast<char*>(target_), static_cast<std::size_t>(width_), value);
        case Type::SmallInt: return store_smallint(*static_cast<std::int16_t*>(target_), value);
        case Type::Integer:
        case Type::Serial: return store_integer(*static_cast<std::int32_t*>(target_), value);
        case Type::Date: return store_date(*static_cast<Date*>(target_), value);
        case Type::Decimal: return store_decimal(*static_cast<Decimal*>(target_), value);
    }
    return 0;
}

std::int32_t Out::store_chars(std::string_view chars, int width) const {
    if (width < 0) width = 0;
    chars = chars.substr(0, static_cast<std::size_t>(width));
    if (!whole_value_ && kind_ == Type::Char) {
        put_chars(static_cast<char*>(target_), static_cast<std::size_t>(width_), chars);
        return 0;
    }
    if (whole_value_ && kind_ == Type::Char) {
        // Into the target's own text, so that a fetch loop does not allocate for every row.
        auto& target = *static_cast<Value*>(target_);
        if (width_ == 0) {
            target.type = Type::Char;
            target.width = static_cast<std::int16_t>(width);
            target.number = 0;
            target.decimal = Decimal();
            target.text.assign(chars);
            target.text.resize(static_cast<std::size_t>(width), ' ');
            return 0;
        }
        const auto n = static_cast<std::size_t>(width_);
        target.text.resize(n);
        put_chars(target.text.data(), n, chars);
        return 0;
    }
    return store(Value::char_of(chars, width));
}

}  // namespace sql
