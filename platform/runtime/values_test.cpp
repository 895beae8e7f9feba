// Taking values into variables, concatenation, the built-ins and the NULL rules.
#include "platform/runtime/test_support.h"

namespace rt {
namespace {

using ValuesTest = testing::RuntimeTest;

TEST_F(ValuesTest, LetConvertsToTheTargetType) {
    Char<5> c;
    Let(c, Value("abcdefgh"));
    EXPECT_EQ(c.view(), "abcde");
    Let(c, Value("ab"));
    EXPECT_EQ(c.view(), "ab   ");
    Let(c, Value(std::int16_t{42}));
    EXPECT_EQ(c.view(), "42   ");

    std::int16_t s = 0;
    Let(s, Value(" 17 "));
    // Blanks on both sides of the number do not hinder the conversion.
    EXPECT_EQ(s, 17);
    Let(s, Value(""));
    EXPECT_EQ(s, sql::kNullSmallInt);
    Let(s, Value(Decimal::parse("12.9").value()));
    EXPECT_EQ(s, 12);  // the fraction is dropped

    Date d;
    Let(d, Value("01/15/1990"));
    EXPECT_EQ(d, Date::from_ymd(1990, 1, 15));
}

TEST_F(ValuesTest, AValueThatDoesNotConvertShowsTheMessageAndGoesOn) {
    // Starting from 5 shows that a failed conversion overwrites the target and does not merely
    // leave it alone.
    std::int16_t s = 5;
    Let(s, Value("abc"));
    EXPECT_EQ(s, sql::kNullSmallInt);
    // A failed conversion is reported on the screen only; status does not carry it.
    EXPECT_EQ(status, 0);
    EXPECT_NE(row(24).find(std::string(message_for(code::kConversion))), std::string::npos);
    Date d;
    // The text has the shape of a date, but month 13 and day 45 do not exist.
    Let(d, Value("13/45/1990"));
    EXPECT_TRUE(d.is_null());
}

TEST_F(ValuesTest, ConcatenationTable) {
    struct Case {
        std::vector<Value> parts;
        std::string expected;  // "" with fits = false: -4401
        bool fits;
    };
    // The two names lie on either side of the limit: with ".FOV" they make 12 and 13 characters
    // for a target of 12.
    Char<8> eight("ABCDEFGH");
    Char<9> nine("ABCDEFGHI");
    const Case cases[] = {
        {{Value("n="), Value(std::int16_t{12})}, "n=    12", true},
        {{Value("n="), Value(sql::kNullSmallInt)}, "n=", true},
        {{clipped(Value(Char<12>("AB"))), Value(".FOV")}, "AB.FOV", true},
        {{clipped(Value(eight)), Value(".FOV")}, "ABCDEFGH.FOV", true},
        {{clipped(Value(nine)), Value(".FOV")}, "", false},
        {{Value(Char<12>("AB")), Value(".FOV")}, "", false},  // full width: 16 characters
    };
    for (const Case& c : cases) {
        // The initial text lets the refused rows prove that nothing was written.
        Char<12> target("unchanged");
        std::int32_t rc = 0;
        // The length of a braced list is fixed in the source, so a row with another number of
        // parts needs its own case here, or the test fails.
        switch (c.parts.size()) {
            case 2: rc = AssignConcat(target, {c.parts[0], c.parts[1]}); break;
            default: FAIL();
        }
        if (c.fits) {
            EXPECT_EQ(rc, 0);
            // Clipping hides the six blanks of the NULL smallint, which is why that row expects
            // just "n=".
            EXPECT_EQ(target.clipped(), c.expected);
        } else {
            EXPECT_EQ(rc, code::kStringOverflow);
            EXPECT_EQ(status, code::kStringOverflow);
            EXPECT_EQ(target.clipped(), "unchanged");
        }
    }
}

TEST(Builtins, LengthUpshiftClipped) {
    EXPECT_EQ(length(Value(Char<10>("ab c"))), 4);
    EXPECT_EQ(length(Value(Char<10>())), 0);
    EXPECT_EQ(length(Value(sql::kNullSmallInt)), 0);
    EXPECT_EQ(upshift("a-z Zz9"), "A-Z ZZ9");
    EXPECT_EQ(clipped(Value(Char<10>("ab c"))).text, "ab c");
    EXPECT_TRUE(clipped(Value(Char<10>())).is_null());
}

TEST(Builtins, ArithmeticAndNullRules) {
    EXPECT_EQ(divide(7, 2).to_string(), "3.5");
    EXPECT_EQ(to_smallint(divide(7, 2)), 3);
    // -3.5 goes toward zero, to -3 and not -4.
    EXPECT_EQ(to_smallint(divide(-7, 2)), -3);
    EXPECT_TRUE(divide(sql::kNullInteger, 2).is_null());
    EXPECT_TRUE(divide(1, 0).is_null());
    EXPECT_EQ(mod(7, 3), 1);
    EXPECT_EQ(mod(sql::kNullInteger, 3), sql::kNullInteger);

    EXPECT_EQ(equal(Value("ab"), Value(Char<5>("ab"))), true);  // blank padding
    // As text, "10" would sort before "2"; this holds only when the values compare as numbers.
    EXPECT_EQ(less(Value(std::int16_t{2}), Value(std::int32_t{10})), true);
    EXPECT_EQ(equal(Value(std::int16_t{12}), Value("12")), true);
    EXPECT_EQ(equal(Value(sql::kNullSmallInt), Value(std::int16_t{1})), std::nullopt);
    // A CHAR of blanks counts as NULL, so it does not sort before "a" but gives no answer.
    EXPECT_EQ(less(Value(Char<3>()), Value("a")), std::nullopt);
}

TEST(Builtins, AsText) {
    EXPECT_EQ(as_text(Value(std::int16_t{-5})), "-5");
    EXPECT_EQ(as_text(Value(Char<4>("ab"))), "ab  ");
    EXPECT_EQ(as_text(Value(Date::from_ymd(1999, 12, 31))), "12/31/1999");
    EXPECT_EQ(as_text(Value(sql::kNullInteger)), "");
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

TEST_F(ValuesTest, DatesUnderPatternsAndToday) {
    ::setenv("DBDATE", "DMY2-", 1);
    // Day 7 and month 3 differ, so a swapped order of day and month shows up in the results.
    const Date d = Date::from_ymd(1999, 3, 7);
    EXPECT_EQ(FormatDate(d), "07-03-99");
    ::setenv("DBDATE", "MDY4/", 1);
    EXPECT_EQ(FormatDate(d), "03/07/1999");
    struct Case {
        const char* pattern;
        const char* expected;
    };
    for (Case c : {Case{"mm/dd/yy", "03/07/99"}, Case{"mm/dd/yyyy", "03/07/1999"}, Case{"dd", "07"},
                   Case{"mmm", "Mar"}, Case{"ddd, mmm dd yyyy", "Sun, Mar 07 1999"},
                   Case{"yyyy-mm-dd", "1999-03-07"}})
        EXPECT_EQ(FormatDate(d, c.pattern), c.expected) << c.pattern;
    // A NULL date fills the width of the pattern, here eight blanks, so columns stay aligned.
    EXPECT_EQ(FormatDate(Date{}, "mm/dd/yy"), "        ");
    // Today follows the machine's clock, not the host's.
    const std::time_t t = static_cast<std::time_t>(machine().time_seconds());
    std::tm tm{};
    // The expected day is worked out in local time; in tm the years count from 1900 and the months
    // from 0, hence the additions below.
    localtime_r(&t, &tm);
    EXPECT_EQ(CurrentDate(), Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    // After three days of 86400 seconds the day number must be 3 higher than the day held in tm,
    // which is not computed again.
    machine().sleep_seconds(86400.0 * 3);
    EXPECT_EQ(CurrentDate().day - Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).day,
              3);
}

}  // namespace
}  // namespace rt
