// The check of a typed file name: what stays in the current directory and what DOS refuses or
// the machine takes as a device (DOS's own names and the installation's printers).
#include <gtest/gtest.h>

#include "platform/pc/pc.h"

namespace {

using pc::FileNameFault;

// Runs each name in the table through file_name_fault and compares the one fault it returns. The
// device rows come with near misses that must pass: COM4 is a device but COM5 is not, likewise
// LPT3 and LPT4, CLOCK$ and CLOCK, PRN and PRNX, so a match on a mere prefix would fail here.
TEST(FileNameFault, EveryKindOfName) {
    pc::Config config;
    // DEMOPRN is no DOS device name, so its two rows yield Device only because of this entry.
    config.devices.push_back({"DEMOPRN", pc::DeviceConfig::Kind::File, "/dev/null"});
    // Machine takes its Config by value, so the device has to be in the list before this line.
    const pc::Machine machine(config, pc::make_simulated_clock());
    struct Case {
        // Trailing blanks are cut before any check: "NUL  " is tested as NUL, and four blanks
        // count as Empty, while the leading blank of " LEAD" stays and is allowed.
        std::string_view name;
        // The first check that hits decides. "C:X" holds a colon, which is also a forbidden
        // character, yet gives DriveOrDirectory because that test runs earlier; the single dot of
        // "X.TXT" gets past it and gives Character.
        FileNameFault fault;
    };
    // clang-format off
    const Case cases[] = {
        {"REPORT",   FileNameFault::None},             {"a b",      FileNameFault::None},
        {" LEAD",    FileNameFault::None},             {"R-1_$~!",  FileNameFault::None},
        {"12345678", FileNameFault::None},             {"out  ",    FileNameFault::None},
        {"PRNX",     FileNameFault::None},             {"COM5",     FileNameFault::None},
        {"LPT4",     FileNameFault::None},             {"CLOCK",    FileNameFault::None},
        {"",         FileNameFault::Empty},            {"    ",     FileNameFault::Empty},
        {"..",       FileNameFault::DriveOrDirectory}, {"A..B",     FileNameFault::DriveOrDirectory},
        {"C:X",      FileNameFault::DriveOrDirectory}, {"C:",       FileNameFault::DriveOrDirectory},
        {"\\TMP\\X", FileNameFault::DriveOrDirectory}, {"/etc/pw",  FileNameFault::DriveOrDirectory},
        {"..\\X",    FileNameFault::DriveOrDirectory}, {"A/B",      FileNameFault::DriveOrDirectory},
        {"X.TXT",    FileNameFault::Character},        {"A*",       FileNameFault::Character},
        {"A?",       FileNameFault::Character},        {"A|B",      FileNameFault::Character},
        {"A\"B",     FileNameFault::Character},        {"A<B",      FileNameFault::Character},
        {"A>B",      FileNameFault::Character},        {"A;B",      FileNameFault::Character},
        {"A,B",      FileNameFault::Character},        {"A=B",      FileNameFault::Character},
        {"A+B",      FileNameFault::Character},        {"A[B]",     FileNameFault::Character},
        {"A\tB",     FileNameFault::Character},        {"A\x7F",    FileNameFault::Character},
        {"PRN",      FileNameFault::Device},           {"con",      FileNameFault::Device},
        {"Lpt1",     FileNameFault::Device},           {"NUL  ",    FileNameFault::Device},
        {"aux",      FileNameFault::Device},           {"CLOCK$",   FileNameFault::Device},
        {"COM4",     FileNameFault::Device},           {"lpt3",     FileNameFault::Device},
        {"DEMOPRN",  FileNameFault::Device},           {"demoprn ", FileNameFault::Device},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(pc::file_name_fault(machine, c.name), c.fault) << '"' << c.name << '"';
}

// A host name in UTF-8 becomes the DOS name of its code page 437 characters and back; what is
// not UTF-8, or holds a character the code page lacks, has no DOS name.
TEST(Cp437Names, Utf8AndBack) {
    for (int b = 0x20; b < 0x100; ++b) {
        const std::string dos(1, static_cast<char>(b));
        EXPECT_EQ(pc::utf8_to_cp437(pc::cp437_to_utf8(dos)), dos) << b;
    }
    EXPECT_EQ(pc::utf8_to_cp437("café.TXT"), "caf\x82.TXT");
    for (std::string_view bad : {"\x82", "\xC3", "\xC3\x28", "\xC0\xAF", "\xE0\x80\xAF",
                                 "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "€uro", "日本"})
        EXPECT_FALSE(pc::utf8_to_cp437(bad)) << bad;
}

}  // namespace
