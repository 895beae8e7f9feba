// The value types: DATE day numbers, DECIMAL arithmetic without binary rounding, DBDATE forms
// and the conversions into host variables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sql/sql.h"

namespace sql {
namespace {

// Day numbers count from 31 December 1899, so 1 March 1900 is 31 + 28 + 1 = 60. The weekday is the
// day number modulo 7 with Sunday as 0: 60 gives 4, a Thursday.
TEST(Date, DayNumbersAndWeekdays) {
    struct Case {
        int y, m, d;
        std::int32_t day;
        // The remainder must not go negative before day 0. For -36523 the C++ % operator gives -4,
        // while the weekday expected is 3.
        int weekday;
    };
    const Case cases[] = {
        {1899, 12, 31, 0, 0},                              // day 0, a Sunday
        {1900, 1, 1, 1, 1},                                // day 1, a Monday
        {1900, 3, 1, 60, 4},                               // 1900 is no leap year
        {2000, 2, 29, 36584, 2},                           // 2000 is one
        {1993, 1, 2, 33970, 6},  {1800, 1, 1, -36523, 3},  // before day 0
    };
    for (const Case& c : cases) {
        const Date date = Date::from_ymd(c.y, c.m, c.d);
        EXPECT_EQ(date.day, c.day) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(date.weekday(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        // The way back is checked as well, so both directions must agree on leap years and on days
        // before the epoch.
        const Date::Ymd back = date.to_ymd();
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
    // Parts that name no real day give a null date; they are not carried over into the next month
    // or year.
    for (auto [y, m, d] :
         {std::tuple{1900, 2, 29}, {2023, 4, 31}, {2023, 13, 1}, {2023, 0, 1}, {0, 1, 1}})
        EXPECT_TRUE(Date::from_ymd(y, m, d).is_null()) << y << "-" << m << "-" << d;
}

TEST(Decimal, ParseAndPrint) {
    struct Case {
        const char* text;
        const char* printed;
    };
    // Zeros written after the point survive printing (12.50), while a plus sign, blanks around the
    // number and an exponent do not. Leading zeros do not count towards the 16 significant digits,
    // so 0.00012345678901234567 loses only its last digit, and the 6 before it rounds up to 7.
    const Case cases[] = {
        {"12345.67", "12345.67"},
        {"-0.5", "-0.5"},
        {"0", "0"},
        {"1e3", "1000"},
        {" 12.50 ", "12.50"},
        {"+7", "7"},
        {".25", "0.25"},
        {"1.5E-3", "0.0015"},
        {"12345678901234567", "12345678901234570"},  // 16 significant digits, rounded
        {"0.00012345678901234567", "0.0001234567890123457"},
    };
    for (const Case& c : cases) {
        auto d = Decimal::parse(c.text);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->to_string(), c.printed) << c.text;
    }
    for (const char* bad : {"", " ", "abc", "1.2.3", "12a", "-", "1e", "e5"})
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
    EXPECT_EQ(Decimal().to_string(), "");
}

TEST(Decimal, ArithmeticIsExact) {
    // Dereferences the result without a check, so it may only be given text that parses.
    const auto d = [](const char* s) { return *Decimal::parse(s); };
    EXPECT_EQ((d("0.1") + d("0.2")).to_string(), "0.3");
    EXPECT_EQ((d("1000000.01") - d("0.02")).to_string(), "999999.99");
    EXPECT_EQ((d("19.99") * d("3")).to_string(), "59.97");
    EXPECT_EQ((d("1") / d("3")).to_string(), "0.3333333333333333");
    EXPECT_EQ((d("2") / d("3")).to_string(), "0.6666666666666667");
    EXPECT_EQ((d("10") / d("4")).to_string(), "2.5");
    // The exact sum would need 31 digits. Rounded to 16 significant digits the small operand
    // disappears, and no trailing zeros are printed.
    EXPECT_EQ((d("1") + d("1e-30")).to_string(), "1");
    // Division by zero yields null instead of trapping, and a null operand makes the whole result
    // null.
    EXPECT_TRUE((d("1") / d("0")).is_null());
    EXPECT_TRUE((d("1") + Decimal()).is_null());
    // Comparison goes by value, so 1.50 equals 1.5 although the two print differently.
    EXPECT_EQ(Decimal::compare(d("1.50"), d("1.5")), std::strong_ordering::equal);
    EXPECT_EQ(Decimal::compare(d("-2"), d("1e-40")), std::strong_ordering::less);
    EXPECT_EQ(Decimal::compare(d("1e30"), d("9999999999999999")), std::strong_ordering::greater);
    // Null has no order: the comparison returns an empty optional, which callers must check before
    // using it.
    EXPECT_FALSE(Decimal::compare(d("1"), Decimal()).has_value());
}

TEST(Decimal, RoundingAndDoubles) {
    struct Case {
        const char* text;
        int decimals;
        const char* rounded;
    };
    // Halves round away from zero, on the decimal digits themselves: 1.005 gives 1.01, though the
    // nearest double lies just below 1.005. A value with fewer decimals than asked for is not
    // padded, and -1 rounds to tens.
    const Case cases[] = {
        {"2.5", 0, "3"},     {"-2.5", 0, "-3"},    {"1.005", 2, "1.01"},   {"1.004", 2, "1.00"},
        {"12.3", 2, "12.3"}, {"-0.05", 1, "-0.1"}, {"1234.5", -1, "1230"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decimal::parse(c.text)->rounded(c.decimals).to_string(), c.rounded) << c.text;
    struct Binary {
        double value;
        const char* shortest;
    };
    // In binary 0.1 + 0.2 is 0.30000000000000004, which has 17 significant digits. Held to 16 it
    // becomes 0.3, so the noise of double arithmetic does not reach the decimal.
    const Binary doubles[] = {{0.1, "0.1"},       {1234.56, "1234.56"},
                              {-0.5, "-0.5"},     {1e20, "100000000000000000000"},
                              {0.1 + 0.2, "0.3"}, {0.0, "0"}};
    for (const Binary& b : doubles)
        EXPECT_EQ(Decimal::from_double(b.value).to_string(), b.shortest) << b.value;
    EXPECT_DOUBLE_EQ(Decimal::parse("1234.56")->to_double(), 1234.56);
}

TEST(DateFormat, FormsOfDbdate) {
    const Date d = Date::from_ymd(1993, 1, 2);
    struct Case {
        const char* dbdate;
        const char* formatted;
    };
    // A 0 in the separator's place means no separator, and a missing one means a slash. Lower case
    // is accepted. A form that is unknown or repeats a part, such as MMY4/, falls back to MDY4/ as
    // a whole.
    const Case cases[] = {
        {"MDY4/", "01/02/1993"},    {"DMY2-", "02-01-93"},   {"Y4MD.", "1993.01.02"},
        {"MDY20", "010293"},        {"Y2DM/", "93/02/01"},   {"dmy4", "02/01/1993"},
        {"nonsense", "01/02/1993"}, {"MMY4/", "01/02/1993"}, {"", "01/02/1993"},
    };
    for (const Case& c : cases) {
        const DateFormat f = DateFormat::parse(c.dbdate);
        EXPECT_EQ(format_date(d, f), c.formatted) << c.dbdate;
        EXPECT_EQ(f.width(), static_cast<int>(std::string_view(c.formatted).size())) << c.dbdate;
        // Reading back must return the same day even from two-digit years, so 93 has to be taken
        // as 1993.
        EXPECT_EQ(parse_date(c.formatted, f), d) << c.dbdate;
    }
    // A null date prints as blanks over the full width of the format, which keeps columns aligned.
    EXPECT_EQ(format_date(Date{}, DateFormat{}), "          ");
}

TEST(DateFormat, ReadingDates) {
    const DateFormat mdy = DateFormat::parse("MDY4/");
    struct Case {
        const char* text;
        int y, m, d;  // y 0: not a date
    };
    // Only the order of the parts comes from the format; dashes and dots are accepted as well as
    // its slash. Without separators the digits must fill the form exactly, so the seven digits of
    // 0102199 are refused.
    const Case cases[] = {
        {"01/02/1993", 1993, 1, 2}, {"1/2/1993", 1993, 1, 2},
        {"1-2-93", 1993, 1, 2},     {" 12.31.1999 ", 1999, 12, 31},
        {"01021993", 1993, 1, 2},   {"02/30/1993", 0, 0, 0},
        {"13/01/1993", 0, 0, 0},    {"1/2", 0, 0, 0},
        {"abc", 0, 0, 0},           {"", 0, 0, 0},
        {"1/2/1993x", 0, 0, 0},     {"0102199", 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto d = parse_date(c.text, mdy);
        // Year 0 can serve as the marker because from_ymd accepts no such year.
        if (c.y == 0) {
            EXPECT_FALSE(d.has_value()) << c.text;
        } else {
            ASSERT_TRUE(d.has_value()) << c.text;
            EXPECT_EQ(*d, Date::from_ymd(c.y, c.m, c.d)) << c.text;
        }
    }
}

TEST(Value, NullsOfEachType) {
    EXPECT_TRUE(Value(Char<5>()).is_null());
    // Text of nothing but blanks counts as null, whereas the number 0 is an ordinary value.
    EXPECT_TRUE(Value("   ").is_null());
    EXPECT_FALSE(Value("a").is_null());
    EXPECT_TRUE(Value(kNullSmallInt).is_null());
    EXPECT_TRUE(Value(kNullInteger).is_null());
    EXPECT_TRUE(Value(Date{}).is_null());
    EXPECT_TRUE(Value(Decimal()).is_null());
    EXPECT_FALSE(Value(std::int16_t{0}).is_null());
    for (Type t :
         {Type::Char, Type::SmallInt, Type::Integer, Type::Decimal, Type::Date, Type::Serial})
        EXPECT_TRUE(Value::null_of(t, 4).is_null());
    // char_of always produces exactly the given width, cutting longer text and padding shorter
    // text with blanks; clipped takes the padding off again.
    const Value c = Value::char_of("abcdef", 4);
    EXPECT_EQ(c.text, "abcd");
    EXPECT_EQ(Value::char_of("ab", 4).text, "ab  ");
    EXPECT_EQ(Value::char_of("ab", 4).clipped(), "ab");
}

// Conversions into each kind of host variable, including the ones that fail.
TEST(Out, StoresIntoHostVariables) {
    // The date texts below are written in this form. The setting belongs to the whole process and
    // stays in place after this test.
    setenv("DBDATE", "MDY4/", 1);
    Char<6> text;
    std::int16_t small = 7;
    std::int32_t integer = 7;
    Date date;
    Decimal decimal;

    // Text that is too long is cut and still reports success, but a number that does not fit is
    // refused, since cut digits would read as another number.
    EXPECT_EQ(Out(text).store(Value("abcdefgh")), 0);
    EXPECT_STREQ(text.c_str(), "abcdef");
    EXPECT_EQ(Out(text).store(Value(std::int32_t{42})), 0);
    EXPECT_STREQ(text.c_str(), "42    ");
    EXPECT_EQ(Out(text).store(Value(std::int32_t{1234567})), err::kValueTooLarge);
    EXPECT_STREQ(text.c_str(), "42    ");  // kept
    EXPECT_EQ(Out(text).store(Value::null_of(Type::Integer)), 0);
    EXPECT_STREQ(text.c_str(), "      ");

    EXPECT_EQ(Out(small).store(Value(std::int32_t{40000})), err::kSmallIntTooLarge);
    EXPECT_EQ(small, 7);
    EXPECT_EQ(Out(small).store(Value(" 12 ")), 0);
    EXPECT_EQ(small, 12);
    EXPECT_EQ(Out(small).store(Value("x1")), err::kBadNumber);
    // Conversion to an integer truncates towards zero, unlike rounded(), which would give -4 here.
    EXPECT_EQ(Out(small).store(Value(*Decimal::parse("-3.9"))), 0);
    EXPECT_EQ(small, -3);  // the fraction is dropped
    EXPECT_EQ(Out(small).store(Value::null_of(Type::SmallInt)), 0);
    EXPECT_EQ(small, kNullSmallInt);

    EXPECT_EQ(Out(integer).store(Value::null_of(Type::Char, 3)), 0);
    EXPECT_EQ(integer, kNullInteger);
    // 3e9 lies above 2147483647, the largest 32-bit integer.
    EXPECT_EQ(Out(integer).store(Value(*Decimal::parse("3e9"))), err::kValueTooLarge);

    EXPECT_EQ(Out(date).store(Value("01/02/1993")), 0);
    EXPECT_EQ(date, Date::from_ymd(1993, 1, 2));
    EXPECT_EQ(Out(date).store(Value("02/30/1993")), err::kBadDate);
    EXPECT_EQ(Out(text).store(Value(date)), err::kValueTooLarge);  // 10 characters into 6
    Char<10> wide;
    // Still 2 January 1993: the refused 02/30/1993 above left the variable as it was.
    EXPECT_EQ(Out(wide).store(Value(date)), 0);
    EXPECT_STREQ(wide.c_str(), "01/02/1993");

    EXPECT_EQ(Out(decimal).store(Value("12.50")), 0);
    EXPECT_EQ(decimal.to_string(), "12.50");
    EXPECT_EQ(Out(decimal).store(Value("twelve")), err::kBadNumber);

    // An untyped Value takes the value whole; a typed one converts into its type and width.
    Value whole;
    EXPECT_EQ(Out(whole).store(Value(Date::from_ymd(2001, 1, 1))), 0);
    EXPECT_EQ(whole.type, Type::Date);
    Value name = Value::null_of(Type::Char, 4);
    EXPECT_EQ(Out(name).store(Value("abcdef")), 0);
    EXPECT_EQ(name.text, "abcd");
    EXPECT_EQ(name.width, 4);
    Value count = Value::null_of(Type::SmallInt);
    EXPECT_EQ(Out(count).store(Value("12")), 0);
    EXPECT_EQ(count.type, Type::SmallInt);
    EXPECT_EQ(count.number, 12);
    // A typed Value keeps the limits of its type: 70000 is above 32767, so the store fails and the
    // earlier 12 remains.
    EXPECT_EQ(Out(count).store(Value(std::int32_t{70000})), err::kSmallIntTooLarge);
    EXPECT_EQ(count.number, 12);
}

}  // namespace
}  // namespace sql
