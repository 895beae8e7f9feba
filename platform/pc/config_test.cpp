// Reading the machine configuration file.
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test a directory with two subdirectories, one with a blank in its name, to serve as
// drive directories. The process number in its name keeps test programs running at the same time
// apart.
class ConfigFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv-cfg-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "drive c");
        fs::create_directories(dir_ / "e");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Every call replaces the same machine.conf. The unnamed stream is closed at the end of its
    // statement, so the text is on disk before the path is returned.
    fs::path write(std::string_view text) {
        fs::path p = dir_ / "machine.conf";
        std::ofstream(p) << text;
        return p;
    }
    fs::path dir_;
};

// Uses every keyword and every drive setting once or more, in mixed case, with relative paths that
// must resolve against the directory of the file and not the working directory.
TEST_F(ConfigFile, ReadsTheWholeInstallation) {
    pc::Config c = pc::load_config(write(R"(# the demo PC
drive C "drive c" label=SYSTEM
drive e e label="OD 0001" free=1048576   # an optical disk
drive F - not-ready
drive G e removable
drive L e PER-SESSION
current C:\qv\frm
mode 23 132 25
mode 54h 132 43
device PRN file printer.out
device LASER command lp -d "office 2"
adapter CGA
multitasker yes
start-mode 7
)"));
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(c.drives.size(), 5u);
    EXPECT_EQ(c.drives[0].letter, 'C');
    EXPECT_EQ(c.drives[0].host_dir, dir_ / "drive c");
    EXPECT_EQ(c.drives[0].label, "SYSTEM");
    EXPECT_EQ(c.drives[1].letter, 'E');
    EXPECT_EQ(c.drives[1].label, "OD 0001");
    // The comment after free= on the same line must not be taken for a further setting.
    EXPECT_EQ(c.drives[1].free_bytes, 1048576u);
    EXPECT_TRUE(c.drives[2].not_ready);
    EXPECT_FALSE(c.drives[2].removable);
    EXPECT_TRUE(c.drives[3].removable);
    // E, G and L all name the directory e: only the letters have to differ, not the directories.
    EXPECT_EQ(c.drives[3].host_dir, dir_ / "e");
    EXPECT_TRUE(c.drives[4].per_session);
    EXPECT_FALSE(c.drives[3].per_session);
    EXPECT_EQ(c.current_drive, 'C');
    // Written as \qv\frm in the file; the directory comes back in capitals.
    EXPECT_EQ(c.current_dir, "\\QV\\FRM");
    ASSERT_EQ(c.extra_modes.size(), 2u);
    // The mode was written as 54h, so this also covers the optional h.
    EXPECT_EQ(c.extra_modes[1].mode, 0x54);
    EXPECT_EQ(c.extra_modes[1].rows, 43);
    ASSERT_EQ(c.devices.size(), 2u);
    // printer.out was never created, which shows that a device target is made absolute but not
    // looked for.
    EXPECT_EQ(c.devices[0].target, (dir_ / "printer.out").string());
    EXPECT_EQ(c.devices[1].kind, pc::DeviceConfig::Kind::Command);
    // The quotes must survive, since the command is taken from the raw line.
    EXPECT_EQ(c.devices[1].target, "lp -d \"office 2\"");
    EXPECT_FALSE(c.ega_bios);
    EXPECT_TRUE(c.multitasker);
    // No mode line above defines 7, so this start mode passes only because it is known beforehand.
    EXPECT_EQ(c.start_mode, 0x07);
}

TEST_F(ConfigFile, ErrorsNameTheFileAndLine) {
    struct Case {
        std::string_view text;
        std::string_view message;  // part of the message
    };
    // Reading stops at the first bad line, so most cases need no valid drive line. Those about the
    // current drive have one, as they are only found once the whole file is read. A number such as
    // ":3:" in the expected text also proves that the two blank lines before it were counted.
    const Case cases[] = {
        {"drive C e\ndrive C e\n", ":2: drive C is given twice"},
        {"drive 1 e\n", ":1: not a drive letter"},
        {"drive C nowhere\n", ":1: the directory of drive C does not exist"},
        {"drive C e label=TWELVECHARSX\n", "at most 11 characters"},
        {"drive C e free=lots\n", "free= needs a number"},
        {"drive C e speed=fast\n", "unknown drive setting"},
        {"drive C \"e\n", "a quote is not closed"},
        {"\n\nmode 1C 300 100\n", ":3: the mode does not fit"},
        {"mode 3 80 25\n", "already known"},
        {"mode XY 80 25\n", "hexadecimal"},
        {"adapter VGA\n", "EGA or CGA"},
        {"multitasker maybe\n", "yes or no"},
        {"start-mode 1C\n", "start mode is not a known mode"},
        {"device PRN pipe x\n", "file or a command"},
        {"device PRN file a\ndevice LPT1 file b\n", "given twice"},
        {"drive C e\ncurrent D:\\\n", "current drive is not in the drive table"},
        {"colour blue\n", ":1: unknown setting: colour"},
        {"drive C e\ndrive G e removable label=X\n",
         ":2: a removable drive is ready while it holds a disk"},
        {"drive C e\ndrive G - removable\n", ":2: the directory of drive G does not exist"},
        {"drive C e\ndrive G e removable not-ready\n", "not-ready and label= do not apply"},
        {"drive C e\ndrive L e per-session removable\n", ":2: a per-session drive is a directory"},
        {"drive C e\ndrive L - per-session not-ready\n", ":2: a per-session drive is a directory"},
        {"device AUX file a\ndevice com1 file b\n", ":2: device COM1 is given twice"},
        {"", "gives no drive"},
        {"# only a comment\n\n", "gives no drive"},
    };
    for (const Case& t : cases) {
        try {
            pc::load_config(write(t.text));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for: " << t.text;
        } catch (const pc::ConfigError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("machine.conf"), std::string::npos) << what;
            EXPECT_NE(what.find(t.message), std::string::npos) << what;
        }
    }
    // A missing file has no line to name, so only the type of the exception is checked.
    EXPECT_THROW(pc::load_config(dir_ / "missing.conf"), pc::ConfigError);
}

// The words of a settings line, as the configuration and the form files both read them.
TEST(SplitWords, BlanksQuotesAndComments) {
    struct Case {
        std::string_view line;
        std::vector<std::pair<std::string, bool>> words;  // text, quoted
    };
    // The less obvious cases: a pair of quotes alone is one empty word, a # inside a word or
    // inside quotes is text, and in `"# kept"#` the last # still belongs to the word, because no
    // blank came before it.
    const Case cases[] = {
        {"", {}},
        {"  \t\r", {}},
        {"# all comment", {}},
        {"drive C e", {{"drive", false}, {"C", false}, {"e", false}}},
        {"a\tb\r", {{"a", false}, {"b", false}}},
        {"label=\"OD 0001\" x", {{"label=OD 0001", true}, {"x", false}}},
        {"\"\"", {{"", true}}},
        {R"("a \" b \\ c")", {{R"(a " b \ c)", true}}},
        {"a#b # c", {{"a#b", false}}},
        {"\"# kept\"#", {{"# kept#", true}}},
        {"x #", {{"x", false}}},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<pc::Word>> got = pc::split_words(c.line);
        // Must stop the test on failure, because the result is dereferenced below.
        ASSERT_TRUE(got) << c.line;
        std::vector<std::pair<std::string, bool>> words;
        for (const pc::Word& w : *got) words.emplace_back(w.text, w.quoted);
        EXPECT_EQ(words, c.words) << c.line;
    }
    // Three ways to leave a quote open: alone, before further text, and with a last quote that is
    // escaped and so closes nothing.
    for (std::string_view open : {"\"", "a \"b", "\"a\\\""})
        EXPECT_FALSE(pc::split_words(open)) << open;
}

// QV_MACHINE naming something that is no machine configuration stops the program at its start
// with a message that names the variable.
TEST_F(ConfigFile, QvMachineThatNamesNoConfigurationIsRefused) {
    struct Case {
        std::string value;
        std::string message;  // part of the message
    };
    // Creates an empty machine.conf: it can be opened and read, but fails the final check for a
    // drive.
    const fs::path empty = write("");
    const Case cases[] = {
        {dir_.string(), "is a directory"},
        {empty.string(), "gives no drive"},
        {(dir_ / "missing.conf").string(), "cannot be opened"},
    };
    for (const Case& t : cases) {
        ::setenv("QV_MACHINE", t.value.c_str(), 1);
        try {
            pc::config_from_environment();
            ADD_FAILURE() << "no error for QV_MACHINE=" << t.value;
        } catch (const pc::ConfigError& e) {
            const std::string what = e.what();
            // Finding the text at position 0 means that the message starts with it: the variable
            // first, then the path it held.
            EXPECT_EQ(what.rfind("QV_MACHINE: " + t.value, 0), 0u) << what;
            EXPECT_NE(what.find(t.message), std::string::npos) << what;
        }
    }
    ::unsetenv("QV_MACHINE");
    // Runs only after the variable has been removed, so that the default machine is built instead
    // of a file being read.
    EXPECT_EQ(pc::config_from_environment().drives.size(), 1u);  // drive C, the current directory
}

}  // namespace
