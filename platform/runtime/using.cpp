// USING pictures and the DBMONEY symbols: how the run-time prints a number under a picture.
//
// A picture is filled from its right end. The value is first brought to as many decimals as
// the picture has digit positions after its ".", a half going away from zero, in decimal
// digits (never through binary floating point). Left of the point, each position takes the next
// integer digit from the right while digits remain, and otherwise prints its own fill:
//   "#" blank   "&" zero   "*" asterisk   "<" nothing (the digits stand left-aligned)
//   ","  the thousands separator while digits remain to its left, else the fill of its right
//        neighbour
//   "$"  a digit while digits remain, else the currency symbol, once, then blanks
//   "-" "+" "("  a digit while digits remain, else the sign once (for "-" and "(" only of a
//        negative value; "+" prints "+" or "-"), then blanks; ")" prints ")" for a negative
// Any other character stands as it is. Digits left over after the leftmost position, or a
// currency symbol that found no place, fill the whole picture with "*". A picture without a
// sign position prints a negative value without its sign; NULL prints as blanks.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"

namespace rt {

namespace {

// A number as its sign and its decimal digits, split at the point.
struct Digits {
    bool negative = false;
    std::string integer;   // no leading zeros; empty for a value below 1
    std::string fraction;  // exactly the decimals asked for
};

bool is_digit_position(char c) { return c == '#' || c == '&' || c == '*' || c == '<'; }

// The plain decimal text of a value ("-12.5"); nullopt for NULL or a text that is no number.
std::optional<std::string> plain_number(const Value& v) {
    if (v.is_null()) return std::nullopt;
    switch (v.type) {
        case sql::Type::SmallInt:
        case sql::Type::Integer:
        case sql::Type::Serial:
        case sql::Type::Date: return std::to_string(v.number);
        case sql::Type::Decimal: return v.decimal.to_string();
        case sql::Type::Char: {
            auto d = Decimal::parse(v.clipped());
            if (!d || d->is_null()) return std::nullopt;
            return d->to_string();
        }
    }
    return std::nullopt;
}

// Splits "-123.4567" and rounds it to `decimals` places, a half going away from zero.
Digits split_rounded(std::string_view text, int decimals) {
    Digits out;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        out.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::string whole, frac;
    auto point = text.find('.');
    whole = std::string(text.substr(0, point));
    if (point != std::string_view::npos) frac = std::string(text.substr(point + 1));
    // Digits kept, then the first digit dropped decides the rounding.
    std::string all = whole + frac;
    std::size_t keep = whole.size() + static_cast<std::size_t>(decimals);
    bool round_up = keep < all.size() && all[keep] >= '5';
    if (keep < all.size()) all.resize(keep);
    while (all.size() < keep) all.push_back('0');
    if (round_up) {
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<std::size_t>(i)] == '9') {
                all[static_cast<std::size_t>(i)] = '0';
            } else {
                ++all[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) all.insert(all.begin(), '1');
    }
    std::size_t int_len = all.size() - static_cast<std::size_t>(decimals);
    out.integer = all.substr(0, int_len);
    out.fraction = all.substr(int_len);
    std::size_t first = out.integer.find_first_not_of('0');
    out.integer = first == std::string::npos ? std::string() : out.integer.substr(first);
    if (out.integer.empty() && out.fraction.find_first_not_of('0') == std::string::npos)
        out.negative = false;  // no negative zero
    return out;
}

// The fill a position prints when no digit is left for it ("," copies its right neighbour's).
std::string fill_of(char c) {
    switch (c) {
        case '&': return "0";
        case '*': return "*";
        case '<': return "";
        default: return " ";
    }
}

}  // namespace

MoneyFormat MoneyFormat::from_environment() {
    MoneyFormat money;
    const char* env = std::getenv("DBMONEY");
    if (env == nullptr || *env == '\0') return money;
    std::string_view text(env);
    auto sep = text.find_first_of(".,");
    if (sep == std::string_view::npos) {
        money.front = std::string(text.substr(0, 7));
        return money;
    }
    money.front = std::string(text.substr(0, std::min<std::size_t>(sep, 7)));
    money.decimal = text[sep];
    money.thousands = text[sep] == '.' ? ',' : '.';
    money.back = std::string(text.substr(sep + 1, 7));
    return money;
}

std::string FormatUsing(const Value& v, std::string_view picture, const MoneyFormat& money) {
    std::string blanks(picture.size(), ' ');
    auto text = plain_number(v);
    if (!text) return blanks;

    auto point = picture.find('.');
    std::string_view left = picture.substr(0, point);
    std::string_view right =
        point == std::string_view::npos ? std::string_view{} : picture.substr(point + 1);
    int decimals = 0;
    for (char c : right)
        if (is_digit_position(c)) ++decimals;
    Digits d = split_rounded(*text, decimals);

    bool has_currency = left.find('$') != std::string_view::npos;

    // Left of the point, from right to left; each position keeps what it prints.
    std::vector<std::string> pieces(left.size());
    std::size_t next = d.integer.size();  // digits left to place are integer[0, next)
    bool sign_done = false, currency_done = false;
    for (std::size_t k = left.size(); k-- > 0;) {
        char c = left[k];
        std::string& out = pieces[k];
        if (is_digit_position(c)) {
            out = next > 0 ? std::string(1, d.integer[--next]) : fill_of(c);
        } else if (c == ',') {
            if (next > 0) {
                out = std::string(1, money.thousands);
            } else {
                char neighbour = k + 1 < left.size() ? left[k + 1] : '#';
                out = fill_of(neighbour);  // "&&,&&&" prints 12 as "000012"
            }
        } else if (c == '$') {
            if (next > 0) {
                out = std::string(1, d.integer[--next]);
            } else if (!currency_done) {
                out = money.front;
                currency_done = true;
            } else {
                out = ' ';
            }
        } else if (c == '-' || c == '+' || c == '(') {
            if (next > 0) {
                out = std::string(1, d.integer[--next]);
            } else if (!sign_done) {
                sign_done = true;
                if (c == '+')
                    out = d.negative ? '-' : '+';
                else if (c == '(')
                    out = d.negative ? '(' : ' ';
                else
                    out = d.negative ? '-' : ' ';
            } else {
                out = ' ';
            }
        } else if (c == ')') {
            out = d.negative ? ')' : ' ';
        } else {
            out = std::string(1, c);
        }
    }
    if (next > 0 || (has_currency && !currency_done)) return std::string(picture.size(), '*');

    std::string result;
    for (const auto& p : pieces) result += p;
    if (point != std::string_view::npos) {
        result += money.decimal;
        std::size_t f = 0;
        for (char c : right) {
            if (is_digit_position(c))
                result += d.fraction[f++];
            else if (c == ')')
                result += d.negative ? ")" : " ";
            else if (c == '-' || c == '+' || c == '(' || c == '$')
                result += ' ';
            else if (c == ',')
                result += money.thousands;
            else
                result += c;
        }
    }
    if (has_currency && !money.back.empty()) result += money.back;
    return result;
}

std::string FormatUsing(const Value& v, std::string_view picture) {
    return FormatUsing(v, picture, MoneyFormat::from_environment());
}

}  // namespace rt
