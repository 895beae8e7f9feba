// The printer set-up string: the default printer from PRN_CODE.SET and print_def, and the two
// conversions of the token form, over an example of every kind of token.
#include "viewer/test_support.h"

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::ViewerTest;
namespace fs = std::filesystem;

const std::string& kExit = viewer_testing::kExitLine;

// A text of at most 70 characters through one of the conversions, as the bytes it leaves up to
// its terminator.
std::string full(std::string_view tokens) {
    std::array<char, 71> text{};
    tokens.copy(text.data(), 70);
    ParsePrnCodes(text.data());
    return std::string(text.data());
}

// clang-format off
struct Conversion {
    std::string_view tokens;  // the set-up string as print_def holds it
    std::string      full;    // after the full conversion
    std::string      plain;   // after the plain conversion (EIEIO.DAT present)
};
const Conversion kConversions[] = {
    {"<Esc>E<Esc>(s12H", "\x1b" "E\x1b(s12H",  "\x1b" "E\x1b(s12H"},
    {"<027>E<015>",      "\x1b" "E\x0f",       "<027>E<015>"},
    {"< 27>",            "\x1b",               "< 27>"},
    {"<2x7>",            "\x02",               "<2x7>"},
    {"<abc>",            "",                   "<abc>"},
    {"<255>",            "\xff",               "<255>"},
    {"<256>x",           "",                   "<256>x"},
    {"<-12>",            "\xf4",               "<-12>"},
    {"abc<000>def",      "abc",                "abc<000>def"},
    {"A<<B",             "A<B",                "A<<B"},
    {"<<<Esc>",          "<<Esc>",             "<<\x1b"},
    {"<ESC>",            "<ESC>",              "<ESC>"},
    {"<esc>x",           "",                   "<esc>x"},
    {"<E12>z",           "<E12>z",             "<E12>z"},
    {"<1234>zz",         "<1234>zz",           "<1234>zz"},
    {"<12x<Esc>y",       "<12x<Esc>y",         "<12x\x1by"},
    {"ab<12",            "ab",                 "ab<12"},
    {"ab<1234",          "ab",                 "ab<1234"},
    {"ab<<",             "ab",                 "ab<<"},
    {"x<",               "x",                  "x<"},
    {"x<Es",             "x<Es",               "x<Es"},
    {"<+01>",            "\x01",               "<+01>"},
};
// clang-format on

TEST(ParsePrnCodesTest, EveryExampleOfTheTokenForm) {
    for (const Conversion& c : kConversions) EXPECT_EQ(full(c.tokens), c.full) << c.tokens;
    // Seventy characters of ordinary text are sent as they are.
    const std::string seventy(70, 'q');
    EXPECT_EQ(full(seventy), seventy);
}

class PrnSet : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        msg_exit = kExit;
        setup_screen();
    }
    void add_printer(std::string_view name, std::string_view setup) {
        ASSERT_GE(
            sql::execute(
                "insert into print_def (print_name, set_up_string, p_command) values (?, ?, \"\")",
                {sql::Value(name), sql::Value(setup)}),
            0);
    }
    // ReadPrnSet then ConvertPrnCodes, as a view's start runs them; the bytes to send.
    std::string start() {
        abort_flag = 0;
        ReadPrnSet();
        if (abort_flag == 0) ConvertPrnCodes();
        return std::string(setup_string.c_str());
    }
};

// The plain conversion of every example, through print_def and EIEIO.DAT: the CHAR(70)'s
// blanks follow, since only "<Esc>" is replaced.
TEST_F(PrnSet, ThePlainConversionOfEveryExample) {
    write('C', "EIEIO.DAT", "");
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.tokens);
        ASSERT_GE(sql::execute("delete from print_def"), 0);
        add_printer("DEFAULT", c.tokens);
        EXPECT_EQ(start(), c.plain + std::string(70 - c.tokens.size(), ' '));
    }
}

// The full conversion of the fetched string, blanks to 70 included: a token that ended the
// short text is followed by blanks in the fetched one and so is no longer cut off.
TEST_F(PrnSet, TheFullConversionOfTheFetchedString) {
    struct Case {
        std::string_view tokens;
        std::string sent;
    };
    const Case cases[] = {
        {"<Esc>E<Esc>(s12H",
         "\x1b"
         "E\x1b(s12H" +
             std::string(54, ' ')},
        {"<027>E<015>",
         "\x1b"
         "E\x0f" +
             std::string(59, ' ')},
        {"abc<000>def", "abc"},
        {"ab<12", "ab<12" + std::string(65, ' ')},
        {"ab<<", "ab<" + std::string(66, ' ')},
        {"<ESC>", "<ESC>" + std::string(65, ' ')},
        {std::string_view("<Esc>"
                          "<1>..................................................<Esc>x<Es"),
         "\x1b"
         "<1>.................................................."
         "\x1bx<Es" +
             std::string(3, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        ASSERT_GE(sql::execute("delete from print_def"), 0);
        add_printer("DEFAULT", c.tokens);
        EXPECT_EQ(start(), c.sent);
    }
}

// What the string sent carries after its converted tokens: the CHAR(70)'s blanks.
TEST_F(PrnSet, AShortStringKeepsItsBlanksTo70) {
    ASSERT_GE(sql::execute("delete from print_def"), 0);
    add_printer("DEFAULT", "<027>E");
    EXPECT_EQ(start(),
              "\x1b"
              "E" +
                  std::string(64, ' '));
    write('C', "EIEIO.DAT", "");
    EXPECT_EQ(start(), "<027>E" + std::string(64, ' '));
}

// The first line of PRN_CODE.SET names the printer: up to 20 characters, its line end not part
// of the name, nothing after the name read.
TEST_F(PrnSet, TheFirstLineNamesTheDefaultPrinter) {
    add_printer("LASER PRINTER", "<Esc>L");
    add_printer("A NAME OF TWENTY CHR", "<Esc>T");
    struct Case {
        std::string_view file;
        std::string_view sent;  // the first two bytes sent; "" when the box came
    };
    const Case cases[] = {
        {"LASER PRINTER\n", "\x1bL"},
        {"LASER PRINTER\r\nDEFAULT\n", "\x1bL"},
        {"LASER PRINTER       \n", "\x1bL"},
        {"LASER PRINTER", "\x1bL"},
        {"A NAME OF TWENTY CHRS AND MORE\n", "\x1bT"},
        {"DEFAULT  ",
         "\x1b"
         "E"},
        {"laser printer\n", ""},
        {"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file));
        write('C', "QV/FRM/PRN_CODE.SET", c.file);
        console = term::HeadlessConsole();
        keys("x");
        const std::string sent = start();
        if (c.sent.empty()) {
            EXPECT_EQ(abort_flag, 1);
            EXPECT_EQ(boxes_shown(console,
                                  "You must select a default printer in the System Set Up Utility.",
                                  "Press any key to exit the program . . . "),
                      1);
        } else {
            EXPECT_EQ(abort_flag, 0);
            EXPECT_EQ(sent.substr(0, 2), c.sent);
        }
    }
}

TEST_F(PrnSet, AMissingFileEndsTheViewWithItsBox) {
    fs::remove(dir / "c" / "QV" / "FRM" / "PRN_CODE.SET");
    keys("x");
    start();
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(
        boxes_shown(console, "\\QV\\FRM\\PRN_CODE.SET could not be opened --> Func(ReadPrnSet)",
                    kExit),
        1);
}

// Any other failure of the select shows nothing and keeps the string held before.
TEST_F(PrnSet, AFailedSelectKeepsTheStringBefore) {
    setup_string = "<Esc>K";
    ASSERT_GE(sql::execute("drop table print_def"), 0);
    EXPECT_EQ(start().substr(0, 2), "\x1bK");
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(console.keys_left(), 0u);
}

}  // namespace
