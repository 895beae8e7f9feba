// Opening the page file: the full path on the disk found, and on a multi-user installation the
// copy into the cache file with its mount notice, its free-space test and its failures.
#include "viewer/test_support.h"

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::ViewerTest;
namespace fs = std::filesystem;

const std::string& kExit = viewer_testing::kExitLine;
const std::string kNotice = "Please wait, mounting disk <DISK0000001> in jukebox <0>";

// A page file of n bytes whose bytes tell their offsets apart.
std::string page_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return s;
}

class PageFile : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        msg_exit = kExit;
    }
    void multi_user(const char* cache) {
        ASSERT_GE(sql::execute("insert into sys_def (multiuser, site_name) values (1, \"x\")"), 0);
        if (cache) ::setenv("QV_CACHE", cache, 1);
    }
    // OpenODFile as the view runs it, for the document \DOCS\TEST.ODT on E:.
    void open() {
        setup_screen();
        machine->set_critical_error_handler(HardErrorHandler);
        abort_flag = 0;
        drive = "0";
        drive_spec = "E:";
        volume_label = "DISK0000001";
        od_path = "\\DOCS\\TEST.ODT";
        page_file.reset();
        OpenODFile();
    }
    // After OpenODFile, what the view relies on: no window of its own open, window 0 current.
    void expect_no_window_left() {
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(screen_state.cur_window, 0);
        EXPECT_EQ(shown().text().find("Please wait"), std::string::npos);
    }
};

// A single-user installation opens the file on the disk: in a jukebox under the directory named
// by the label's 8.3 form, and shows no notice.
TEST_F(PageFile, SingleUserOpensTheDiskItself) {
    add_drive('J', "j");
    boot();
    write('J', "JUKEBOX0.001/DOCS/TEST.ODT", "jukebox page");
    write('E', "DOCS/TEST.ODT", "drive page");
    open();
    EXPECT_EQ(od_path.clipped(), "E:\\DOCS\\TEST.ODT");
    ASSERT_NE(page_file, nullptr);

    setup_screen();
    drive = "j";
    drive_spec = "j:";
    volume_label = "JUKEBOX0001";
    od_path = "\\DOCS\\TEST.ODT";
    page_file.reset();
    OpenODFile();
    EXPECT_EQ(od_path.clipped(), "j:\\JUKEBOX0.001\\DOCS\\TEST.ODT");
    ASSERT_NE(page_file, nullptr);
    std::array<pc::Byte, 20> buffer{};
    EXPECT_EQ(page_file->read(buffer), 12u);
    EXPECT_FALSE(console.was_shown("Please wait"));
    expect_no_window_left();
}

// The copy holds every byte, in full blocks of 60000 and a last shorter one; the cache file is
// what is opened, and the notice was shown while the copy ran and is gone afterwards.
TEST_F(PageFile, MultiUserCopiesTheWholeFileIntoTheCache) {
    multi_user("c:\\cache.odt");
    for (const std::size_t size : {0u, 1u, 59999u, 60000u, 60001u, 150000u}) {
        SCOPED_TRACE(size);
        const std::string bytes = page_bytes(size);
        write('E', "DOCS/TEST.ODT", bytes);
        console = term::HeadlessConsole();
        open();
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(od_path.clipped(), "C:\\CACHE.ODT");
        ASSERT_NE(page_file, nullptr);
        EXPECT_EQ(read('C', "CACHE.ODT"), bytes);
        EXPECT_EQ(read('C', "cache.odt"), "");  // the name as DOS makes it: upper case
        EXPECT_TRUE(console.was_shown(kNotice));
        expect_no_window_left();
        page_file.reset();
    }
}

// The free space of the cache drive: a file exactly as large is copied, one byte larger is not;
// the space the last copy takes is not counted as free.
TEST_F(PageFile, FreeSpaceDecidesWhetherTheCopyIsMade) {
    add_drive('F', "f");
    config.drives.back().free_bytes = 1024;
    boot();
    multi_user("F:\\CACHE.ODT");
    write('E', "DOCS/TEST.ODT", page_bytes(1025));
    keys("x");
    open();
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(
        boxes_shown(console, "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)",
                    kExit),
        1);
    EXPECT_FALSE(fs::exists(dir / "f" / "CACHE.ODT"));
    EXPECT_FALSE(console.was_shown("Please wait"));

    write('E', "DOCS/TEST.ODT", page_bytes(1024));
    open();
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(read('F', "CACHE.ODT"), page_bytes(1024));
    page_file.reset();

    keys("x");
    open();
    EXPECT_EQ(abort_flag, 1);
    expect_no_window_left();
}

// QV_CACHE that names no drive letter gives no free space: an empty page file is still copied,
// any other is too large. One longer than the variable may hold counts as not set.
TEST_F(PageFile, OddCachePaths) {
    struct Case {
        const char* cache;
        std::size_t size;
        std::string box;  // "" when the copy is made
    };
    const Case cases[] = {
        {"\\CACHE.ODT", 10, "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)"},
        {"1:\\CACHE.ODT", 10,
         "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)"},
        {"Q:\\CACHE.ODT", 10,
         "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)"},
        {"\\CACHE.ODT", 0, ""},
        {"", 10, "Environmental variable needs to be set (QV_CACHE=) --> Func(OpenODFile)"},
        {"C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.ODT", 10,
         "Environmental variable needs to be set (QV_CACHE=) --> Func(OpenODFile)"},
    };
    multi_user(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cache);
        ::setenv("QV_CACHE", c.cache, 1);
        write('E', "DOCS/TEST.ODT", page_bytes(c.size));
        console = term::HeadlessConsole();
        keys("x");
        open();
        if (c.box.empty()) {
            EXPECT_EQ(abort_flag, 0);
            EXPECT_EQ(read('C', "CACHE.ODT"), "");
            page_file.reset();
        } else {
            EXPECT_EQ(abort_flag, 1);
            EXPECT_EQ(boxes_shown(console, c.box, kExit), 1);
            EXPECT_EQ(page_file, nullptr);
        }
        expect_no_window_left();
    }
}

// A copy that fails part-way (a read fault on the optical disk, the cache disk filling) shows its
// box, leaves no window, and empties the cache file rather than leave a part of the page file in
// it that could pass for the whole. A file gone between find-first and the copy fails before the
// cache is touched.
TEST_F(PageFile, ACopyThatFailsPartWayLeavesNoPartialCache) {
    struct Case {
        const char* name;
        std::function<void(pc::Faults&)> fault;
        std::string_view cache;  // the cache file afterwards
    };
    const Case cases[] = {
        {"read fault", [](pc::Faults& f) { f.read_fails_at("E:\\DOCS\\TEST.ODT", 70000); }, ""},
        {"cache disk fills", [](pc::Faults& f) { f.disk_fills_after('C', 100000); }, ""},
        {"file vanishes", [](pc::Faults& f) { f.vanishes_before_open("E:\\DOCS\\TEST.ODT"); },
         "an earlier copy"},
    };
    multi_user("C:\\CACHE.ODT");
    write('E', "DOCS/TEST.ODT", page_bytes(150000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write('C', "CACHE.ODT", "an earlier copy");
        console = term::HeadlessConsole();
        machine->faults().clear();
        c.fault(machine->faults());
        keys("x");
        open();
        EXPECT_EQ(abort_flag, 1);
        EXPECT_EQ(page_file, nullptr);
        EXPECT_EQ(boxes_shown(console,
                              "QV_CACHE file C:\\CACHE.ODT failed during copy --> Func(OpenODFile)",
                              kExit),
                  1);
        EXPECT_TRUE(console.was_shown(kNotice));
        expect_no_window_left();
        EXPECT_EQ(read('C', "CACHE.ODT"), c.cache);
    }
}

// Without the cache, a page file that find-first lists but that cannot be opened gives the
// open box.
TEST_F(PageFile, AFileThatVanishesBeforeItIsOpened) {
    write('E', "DOCS/TEST.ODT", "page");
    machine->faults().vanishes_before_open("E:\\DOCS\\TEST.ODT");
    keys("x");
    open();
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(
        boxes_shown(console, "ODT file E:\\DOCS\\TEST.ODT could not be opened --> Func(OpenODFile)",
                    kExit),
        1);
}

TEST_F(PageFile, MultiUserIsAnyOutcomeButNoRow) {
    struct Case {
        const char* statement;
        std::int16_t multi;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"insert into sys_def (multiuser, site_name) values (0, \"single\")", 0},
        {"insert into sys_def (multiuser, site_name) values (1, \"multi\")", 1},
        {"insert into sys_def (multiuser, site_name) values (1, \"again\")", 1},  // two rows
        {"drop table sys_def", 1},                                                // an error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement ? c.statement : "(none)");
        if (c.statement) {
            ASSERT_GE(sql::execute(c.statement), 0);
        }
        EXPECT_EQ(IsMultiUser(), c.multi);
    }
}

// The copy routine itself: the source missing, the destination not creatable.
TEST_F(PageFile, FileCopyReportsItsErrors) {
    write('E', "DOCS/TEST.ODT", "x");
    EXPECT_EQ(FileCopy("E:\\DOCS\\NONE.ODT", "C:\\CACHE.ODT"), pc::doserr::kFileNotFound);
    EXPECT_NE(FileCopy("E:\\DOCS\\TEST.ODT", "C:\\NODIR\\CACHE.ODT"), 0);
    EXPECT_EQ(FileCopy("E:\\DOCS\\TEST.ODT", "C:\\CACHE.ODT"), 0);
    EXPECT_EQ(read('C', "CACHE.ODT"), "x");
}

TEST_F(PageFile, MountNoticeStandsWhereItShould) {
    setup_screen();
    od_label = "JUKEBOX0001";
    drive = "J";
    bg_color = 1;
    frame_attr = 0x1A;
    window_attr = 0x1E;
    ShowMountMessage();
    const pc::Picture p = shown();
    // The window's inner area starts at column 9, row 11; its text at (4, 2) of it.
    EXPECT_EQ(p.text_at(11, 11, 55), "Please wait, mounting disk <JUKEBOX0001> in jukebox <J>");
    EXPECT_EQ(p.at(11, 11).attr, 0x1E);
    EXPECT_EQ(p.at(11, 39).attr, 0x1F);  // the label in white
    EXPECT_EQ(p.at(11, 64).attr, 0x1F);  // the drive
    EXPECT_EQ(p.at(9, 7).attr, 0x1A);    // the border
    EXPECT_EQ(p.cursor, pc::CursorShape::Hidden);
    EXPECT_EQ(screen_state.window_depth, 1);
    CloseWindow();
}

}  // namespace
