// Dates: today on the machine's clock, and dates in the DBDATE form or under a pattern.
#include "platform/runtime/internal.h"

#include <ctime>

namespace rt {

namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string two_digits(int n) {
    std::string s = std::to_string(n % 100);
    return s.size() < 2 ? "0" + s : s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Date CurrentDate() {
    const std::time_t t = static_cast<std::time_t>(pc::machine().time_seconds());
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string FormatDate(Date d) { return sql::format_date(d, sql::DateFormat::from_environment()); }

// Pattern letters (any case): "mm" month, "mmm" its name, "dd" day, "ddd" the weekday's name,
// "yy" and "yyyy" the year; every other character stands for itself. NULL gives blanks.
std::string FormatDate(Date d, std::string_view pattern) {
    if (d.is_null()) return std::string(pattern.size(), ' ');
    const Date::Ymd ymd = d.to_ymd();
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = lower(pattern[i]);
        std::size_t run = 1;
        while (i + run < pattern.size() && lower(pattern[i + run]) == c) ++run;
        if (c == 'm' && run >= 3) {
            out += kMonths[ymd.month - 1];
        } else if (c == 'm') {
            out += run == 1 ? std::to_string(ymd.month) : two_digits(ymd.month);
        } else if (c == 'd' && run >= 3) {
            out += kWeekdays[d.weekday()];
        } else if (c == 'd') {
            out += run == 1 ? std::to_string(ymd.day) : two_digits(ymd.day);
        } else if (c == 'y' && run >= 3) {
            std::string y = std::to_string(ymd.year);
            out += std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
        } else if (c == 'y') {
            out += two_digits(ymd.year);
        } else {
            out.append(run, pattern[i]);
        }
        i += run;
    }
    return out;
}

}  // namespace rt
