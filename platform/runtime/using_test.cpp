// Numbers under USING pictures: the pictures the reports use, with the values at their edges.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/runtime.h"

namespace {

using sql::Value;

Value dec(const char* text) { return Value(*sql::Decimal::parse(text)); }
Value null_dec() { return Value::null_of(sql::Type::Decimal); }

TEST(FormatUsing, PicturesOfTheReports) {
    struct Case {
        const char* picture;
        Value value;
        const char* expected;
    };
    const rt::MoneyFormat money;  // "$", "." and ","
    const Case cases[] = {
        // The count.
        {"#####", Value(std::int32_t{0}), "     "},
        {"#####", dec("0.5"), "    1"},
        {"#####", dec("12345.67"), "12346"},
        {"#####", dec("99999999"), "*****"},
        {"#####", Value(std::int32_t{123456}), "*****"},
        {"#####", Value(std::int16_t{-42}), "   42"},  // no sign position: no sign
        {"#####", null_dec(), "     "},
        // The check amount of the listing.
        {"$###,####.##", dec("0"), "$        .00"},
        {"$###,####.##", dec("0.5"), "$        .50"},
        {"$###,####.##", dec("12345.67"), "$  1,2345.67"},
        {"$###,####.##", dec("1234"), "$    1234.00"},
        {"$###,####.##", dec("1234567.891"), "$123,4567.89"},
        {"$###,####.##", dec("99999999"), "************"},
        {"$###,####.##", dec("-12.5"), "$      12.50"},
        {"$###,####.##", dec("1.005"), "$       1.01"},
        {"$###,####.##", null_dec(), "            "},
        // Page and patient numbers.
        {"##########", Value(std::int32_t{7}), "         7"},
        {"##########", Value(std::int32_t{0}), "          "},
        {"##########", Value(std::int32_t{2147483647}), "2147483647"},
        {"##########", Value(std::int32_t{-7}), "         7"},
        {"##########", Value::null_of(sql::Type::Integer), "          "},
        // The check amount of the interface file.
        {"#######.##", dec("0"), "       .00"},
        {"#######.##", dec("0.5"), "       .50"},
        {"#######.##", dec("12345.67"), "  12345.67"},
        {"#######.##", dec("99999999"), "**********"},
        {"#######.##", dec("9999999.995"), "**********"},  // rounding carries into an 8th digit
        {"#######.##", dec("-3.456"), "      3.46"},
        {"#######.##", dec("1.005"), "      1.01"},
        {"#######.##", dec("2.675"), "      2.68"},  // no binary rounding
        {"#######.##", null_dec(), "          "},
        // The page number of the interface file: the digits alone.
        {"<<<<<<<<#", Value(std::int32_t{7}), "7"},
        {"<<<<<<<<#", Value(std::int32_t{42}), "42"},
        {"<<<<<<<<#", Value(std::int32_t{0}), " "},
        {"<<<<<<<<#", Value(std::int32_t{123456789}), "123456789"},
        {"<<<<<<<<#", Value(std::int32_t{1234567890}), "*********"},
        {"<<<<<<<<#", Value::null_of(sql::Type::Integer), "         "},
        // Signs, zero fill and asterisk fill.
        {"-####", Value(std::int32_t{-42}), "-  42"},  // a fixed sign position
        {"+####", Value(std::int32_t{42}), "+  42"},
        {"(###)", Value(std::int32_t{-42}), "( 42)"},
        {"&&&&&", Value(std::int32_t{42}), "00042"},
        {"&&,&&&", Value(std::int32_t{12}), "000012"},  // no digit left of ",": the zero fill
        {"&&,&&&", Value(std::int32_t{1234}), "01,234"},
        {"***,**&.&&", dec("1234.5"), "**1,234.50"},
        {"###", Value("12"), " 12"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.picture) + " case " + std::to_string(i));
        EXPECT_EQ(rt::FormatUsing(c.value, c.picture, money), c.expected);
    }
}

TEST(FormatUsing, MoneySymbolsFromDbmoney) {
    struct Case {
        const char* dbmoney;  // nullptr: unset
        const char* picture;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "$###,####.##", "$  1,2345.67"}, {"", "$###,####.##", "$  1,2345.67"},
        {"DM,", "$###,####.##", "DM  1.2345,67"},  {"DM,", "#######.##", "  12345,67"},
        {"$.", "$###,####.##", "$  1,2345.67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbmoney ? c.dbmoney : "(unset)");
        if (c.dbmoney)
            ::setenv("DBMONEY", c.dbmoney, 1);
        else
            ::unsetenv("DBMONEY");
        EXPECT_EQ(rt::FormatUsing(dec("12345.67"), c.picture), c.expected);
    }
    ::unsetenv("DBMONEY");
}

}  // namespace
