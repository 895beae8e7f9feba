// The status word, the message table, the fatal-error exit and the calling protocol.
#include "platform/runtime/internal.h"
#include "platform/runtime/test_support.h"

#include <set>

namespace rt {
namespace {

using testing::RuntimeTest;

// A new run-time code has to be added to this list as well as to the table, or its text goes
// unchecked.
TEST(MessageTable, EveryRunTimeCodeHasItsOwnText) {
    const int codes[] = {
        code::kConversion,       code::kStringOverflow, code::kArgCount,        code::kNoAggregate,
        code::kResultCount,      code::kFileCreate,     code::kPrinterOpen,     code::kReportFlush,
        code::kReportNotStarted, code::kOutsideWindow,  code::kCriteriaTooLong, code::kWindowOpen,
        code::kWindowFit,        code::kFormOpen,       code::kFormBad,         code::kNoField,
        code::kNoWindow,         code::kMenuFailed,     code::kHelpMissing};
    std::set<std::string_view> texts;
    for (int c : codes) {
        EXPECT_FALSE(message_for(c).empty()) << c;
        texts.insert(message_for(c));
    }
    // The set keeps equal texts once, so two codes that share a text make it smaller than the
    // list.
    EXPECT_EQ(texts.size(), std::size(codes));
    // SQL codes come from the SQL layer's table.
    EXPECT_EQ(message_for(sql::err::kSyntax), sql::message_for(sql::err::kSyntax));
}

// The low half is read as a signed 16-bit number, which keeps small negative codes: -201 ends in
// FF37h and is -201 again. Of 0x12345 only 0x2345 is left.
TEST(SqlStatus, TakesTheLowSixteenBitsOfTheSqlCode) {
    struct Case {
        std::int32_t sqlcode, expected;
    };
    for (Case c : {Case{0, 0}, Case{100, 100}, Case{-201, -201}, Case{-1213, -1213},
                   Case{0x12345, 0x2345}}) {
        sql::sqlca.sqlcode = c.sqlcode;
        EXPECT_EQ(sql_status(), c.expected);
        EXPECT_EQ(status, c.expected);
    }
    // The SQL area is global, so the last case would otherwise stay in it for later tests.
    sql::sqlca.sqlcode = 0;
}

using StopTest = RuntimeTest;

TEST_F(StopTest, StopOnErrorPrintsModuleLineCodeAndTextAndExitsWithOne) {
    // EXPECT_EXIT runs the call in a child process and matches what it wrote to stderr, so the
    // test itself goes on after the exit.
    EXPECT_EXIT(StopOnError("QVMAIN", 123, code::kStringOverflow), ::testing::ExitedWithCode(1),
                "stopped by error -4401 in QVMAIN, line 123\\.\n"
                "A text does not fit the character variable");
    EXPECT_EXIT(StopOnError("", 0, code::kPrinterOpen), ::testing::ExitedWithCode(1),
                "stopped by error -4506\\.\nThe printer device cannot be opened");
}

// A console that ends the process with status 3 when the screen is shown again after it was
// left, which would hide the message printed meanwhile.
class ShownOnlyOnce : public term::HeadlessConsole {
public:
    void present(const pc::Machine& m) override {
        if (!in_screen()) std::_Exit(3);
        HeadlessConsole::present(m);
    }
};

// The message of a damaged form quotes what the file holds: the terminal gets its control bytes
// escaped, and the screen does not come back over the message before the program ends.
TEST_F(StopTest, TheMessageIsPrintedEscapedAndStaysInSight) {
    ShownOnlyOnce console;
    machine().attach(&console);
    const auto stop = [] {
        detail::note_failure(code::kFormBad,
                             "The form file \\QV\\FRM\\\x1b]0;PWNED\a.frm is damaged");
        StopOnError("QVMAIN", 7, code::kFormBad);
    };
    EXPECT_EXIT(stop(), ::testing::ExitedWithCode(1),
                "-1111 in QVMAIN, line 7\\.\n.*\n"
                "The form file .QV.FRM.\\\\x1B\\]0;PWNED\\\\x07\\.frm is damaged\n");
}

TEST_F(StopTest, CheckStopsOnlyOnANegativeStatus) {
    status = 100;
    check("QVMAIN");
    status = 0;
    check("QVMAIN");
    status = code::kOutsideWindow;
    // The line number is that of the call to check, taken through its default argument, so the
    // pattern leaves it open.
    EXPECT_EXIT(check("QVINVQBE"), ::testing::ExitedWithCode(1), "-1135 in QVINVQBE, line");
    status = 0;
}

// Follows the calling protocol: take the arguments off the stack, push the results in order and
// return how many there are.
int returns_two(int nargs) {
    for (int i = 0; i < nargs; ++i) pop();
    push(Value(std::int16_t{1}));
    push(Value(std::int16_t{2}));
    return 2;
}

int wants_two(int nargs) {
    // The count is checked before any pop, so a call with too few arguments stops before it takes
    // a value that belongs to its caller.
    CheckArgCount(nargs, 2, "QVMAIN");
    pop();
    pop();
    return 0;
}

TEST_F(StopTest, CallingProtocol) {
    // A caller that ignores results restores the depth it had before pushing the arguments.
    push(Value("x"));
    // Measured after "x" and before the argument. The call takes "a" and leaves two results, which
    // have to be dropped to come back to this depth.
    const int depth = stack_depth();
    push(Value("a"));
    CallIgnoringResults(returns_two, 1, depth);
    EXPECT_EQ(stack_depth(), depth);

    CallForResults(returns_two, 0, 2, "QVMAIN");
    // The last result pushed comes off first.
    EXPECT_EQ(pop().number, 2);
    EXPECT_EQ(pop().number, 1);

    EXPECT_EXIT(CallForResults(returns_two, 0, 1, "QVMAIN"), ::testing::ExitedWithCode(1),
                "-4503 in QVMAIN");
    // The failing call runs in the child process, so this value stays on the stack here. With "b"
    // it makes up the two arguments of the last call.
    push(Value("a"));
    EXPECT_EXIT(wants_two(1), ::testing::ExitedWithCode(1), "-4501 in QVMAIN");
    push(Value("b"));
    wants_two(2);
    EXPECT_EQ(stack_depth(), depth);
}

TEST_F(StopTest, ArgumentsAreCharValuesAndNullWhenAbsent) {
    static char a0[] = "prog", a1[] = "INVOICES", a2[] = "12";
    char* argv[] = {a0, a1, a2, nullptr};
    // Starting again clears the earlier arguments. The program name is skipped, so arg_val(1) is
    // argv[1], and 0 or a number past the end gives NULL.
    StartProgram(3, argv, machine());
    EXPECT_EQ(arg_val(1).text, "INVOICES");
    EXPECT_EQ(arg_val(1).type, sql::Type::Char);
    EXPECT_EQ(arg_val(2).text, "12");
    EXPECT_TRUE(arg_val(3).is_null());
    EXPECT_TRUE(arg_val(0).is_null());
    Char<4> code;
    Let(code, arg_val(1));
    // Let cuts a text that is too long for its variable: "INVOICES" leaves "INVO".
    EXPECT_EQ(code.view(), "INVO");
    std::int16_t seq = 0;
    Let(seq, arg_val(2));
    EXPECT_EQ(seq, 12);
}

}  // namespace
}  // namespace rt
