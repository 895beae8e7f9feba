// The DOS side of the Machine over host directories: paths, text mode, critical errors, free
// space, a full disk, find-first and the printer devices.
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using pc::Byte;
using pc::Machine;
using pc::OpenMode;
using pc::Translation;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Drives C: (the system), D: (forms), E: (an optical disk with a long label), F: (not ready).
class Dos : public testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        root_ = fs::temp_directory_path() /
                ("qv-dos-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::create_directories(root_);
        for (const char* d : {"c", "d", "e", "f"}) fs::create_directories(root_ / d);
        spit(root_ / "c/Qv/Frm/prn_code.SET", "codes");
        spit(root_ / "d/QV/FRM/INV1.FOV", "overlay");
        spit(root_ / "e/Dir0001/File0001.odt", "pages");
        spit(root_ / "e/readme.txt", "r");
        config_.drives = {
            {'C', root_ / "c", "SYSTEM", false, {}},
            {'D', root_ / "d", "", false, {}},
            {'E', root_ / "e", "A_LONG_NAME", false, {}},
            {'F', root_ / "f", "OFFLINE", true, {}},
        };
        config_.current_drive = 'C';
        config_.current_dir = "\\QV";
    }
    void TearDown() override { fs::remove_all(root_); }

    Machine make() { return Machine(config_, pc::make_simulated_clock()); }

    fs::path root_;
    pc::Config config_;
};

TEST_F(Dos, PathsResolveWithoutRegardToCase) {
    Machine m = make();
    struct Case {
        std::string_view dos;
        int error;
        std::string host;  // relative to root_; empty when an error is expected
    };
    const Case cases[] = {
        {"\\QV\\FRM\\PRN_CODE.SET", 0, "c/Qv/Frm/prn_code.SET"},
        {"\\qv\\frm\\Prn_Code.set", 0, "c/Qv/Frm/prn_code.SET"},
        {"D:\\QV\\FRM\\INV1.FOV", 0, "d/QV/FRM/INV1.FOV"},
        {"e:\\dir0001\\FILE0001.ODT", 0, "e/Dir0001/File0001.odt"},
        {"FRM\\PRN_CODE.SET", 0, "c/Qv/Frm/prn_code.SET"},  // from the current directory
        {"..\\QV\\FRM\\.\\PRN_CODE.SET", 0, "c/Qv/Frm/prn_code.SET"},
        {"C:\\..\\..\\QV\\FRM", 0, "c/Qv/Frm"},                      // .. stops at the root
        {"\\QV\\FRM\\PRN_CODE.SET   ", 0, "c/Qv/Frm/prn_code.SET"},  // blank-padded
        {"\\QV\\FRM\\new.out", 0, "c/Qv/Frm/NEW.OUT"},               // not there yet
        {"OUT.PRN", 0, "c/Qv/OUT.PRN"},
        // Blanks at the end of a name or an extension do not count (a jukebox directory named
        // after a short, blank-padded label).
        {"E:\\DIR0001 .   \\FILE0001.ODT", 0, "e/Dir0001/File0001.odt"},
        {"\\QV\\FRM\\PRN_CODE  .SET", 0, "c/Qv/Frm/prn_code.SET"},
        {"\\QV\\OUT  .PRN", 0, "c/Qv/OUT.PRN"},
        {"\\QV\\NOPE\\X.SET", pc::doserr::kPathNotFound, ""},
        {"\\QV\\FRM\\PRN_CODE.SET\\X", pc::doserr::kPathNotFound, ""},  // a file is no directory
        {"Z:\\X", pc::doserr::kInvalidDrive, ""},
        {"1:\\X", pc::doserr::kInvalidDrive, ""},
        {"\\QV\\F*\\X", pc::doserr::kPathNotFound, ""},
        {"F:\\X", pc::doserr::kNotReady, ""},
        // Names of dots and blanks other than . and .. never lead out of the drive.
        {"\\.. \\", pc::doserr::kPathNotFound, ""},
        {"\\.. ", 0, "c"},  // the blanks at the end of a whole path do not count
        {"\\QV\\ ..\\X", pc::doserr::kPathNotFound, ""},
        {"...\\X", pc::doserr::kPathNotFound, ""},
        {"\\QV\\. .", pc::doserr::kPathNotFound, ""},
        {"\\QV\\   \\X", pc::doserr::kPathNotFound, ""},
        {"E:\\.. \\..\\..", pc::doserr::kPathNotFound, ""},
    };
    for (const Case& t : cases) {
        int err = -1;
        auto host = m.resolve(t.dos, err);
        EXPECT_EQ(err, t.error) << t.dos;
        if (t.host.empty()) {
            EXPECT_FALSE(host) << t.dos;
        } else {
            ASSERT_TRUE(host) << t.dos;
            EXPECT_EQ(host->lexically_normal(), (root_ / t.host).lexically_normal()) << t.dos;
        }
    }
}

// Where the host holds a name in several cases, the name as written wins, then the name in
// upper case, then the first of the others in name order; a directory is looked for only among
// directories.
TEST_F(Dos, ANameInSeveralCasesResolvesToOne) {
    for (const char* name : {"Dup.txt", "DUP.TXT", "dUp.TXT", "Two.txt", "two.TXT", "sub/x", "SUB"})
        spit(root_ / "c/Many" / name, "x");
    Machine m = make();
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\\MANY\\dUp.TXT", "dUp.TXT"},  // as written
        {"\\MANY\\dup.txt", "DUP.TXT"},  // upper case
        {"\\MANY\\TWO.TXT", "Two.txt"},  // first in name order
        {"\\MANY\\two.TXT", "two.TXT"},
        {"\\MANY\\Sub\\X", "sub/x"},  // SUB is a file, sub the directory
    };
    for (const auto& [dos, host] : cases) {
        int err = -1;
        const std::optional<fs::path> got = m.resolve(dos, err);
        ASSERT_TRUE(got) << dos << " error " << err;
        EXPECT_EQ(got->lexically_relative(root_ / "c/Many"), fs::path(host)) << dos;
    }
}

// A drive's directory that the host removes and makes anew while the machine runs is the
// drive's from then on: what the new one holds is read and written there, and a link in it
// leads no more out of the drive than one in the old.
TEST_F(Dos, ADriveDirectoryMadeAnewIsOpenedAnew) {
    Machine m = make();
    auto read = [&m](std::string_view dos) {
        int err = 0;
        std::unique_ptr<pc::File> f = m.open(dos, OpenMode::Read, Translation::Binary, err);
        if (!f) return std::string("error ") + std::to_string(err);
        std::string text(64, '\0');
        text.resize(f->read(std::span(reinterpret_cast<pc::Byte*>(text.data()), text.size())));
        return text;
    };
    EXPECT_EQ(read("E:\\DIR0001\\FILE0001.ODT"), "pages");
    fs::remove_all(root_ / "e");
    spit(root_ / "e/Dir0001/File0001.odt", "new pages");
    spit(root_ / "outside/SECRET.ODT", "secret");
    fs::create_symlink(root_ / "outside/SECRET.ODT", root_ / "e/LINK.ODT");
    EXPECT_EQ(read("E:\\DIR0001\\FILE0001.ODT"), "new pages");
    EXPECT_EQ(read("E:\\LINK.ODT"), "error " + std::to_string(pc::doserr::kAccessDenied));
    int err = 0;
    std::unique_ptr<pc::File> out =
        m.open("E:\\NEW.ODT", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(out) << err;
    const std::string_view text = "written";
    out->write(std::span(reinterpret_cast<const pc::Byte*>(text.data()), text.size()));
    out->close();
    EXPECT_EQ(slurp(root_ / "e/NEW.ODT"), "written");
}

// Whatever links a drive's directory holds, a DOS path reaches nothing outside it: a link to a
// file or a directory outside is refused (reading, listing, resolving, and above all writing,
// which must not touch the outside file); a link that stays inside the drive is followed.
TEST_F(Dos, LinksNeverLeadOutOfTheDrive) {
    spit(root_ / "outside/SECRET.ODT", "secret");
    spit(root_ / "e/INV002/REAL.ODT", "real pages");
    fs::create_directories(root_ / "e/INV001");
    fs::create_symlink(root_ / "outside/SECRET.ODT", root_ / "e/INV001/LINK.ODT");
    fs::create_symlink("../../outside/SECRET.ODT", root_ / "e/INV001/UP.ODT");
    fs::create_symlink("../INV002/REAL.ODT", root_ / "e/INV001/INSIDE.ODT");
    fs::create_symlink(root_ / "outside", root_ / "e/OUTDIR");
    fs::create_symlink("INV002", root_ / "e/SAMEDIR");
    fs::create_symlink(root_ / "outside/SECRET.ODT", root_ / "c/Qv/OUT.PRN");
    Machine m = make();
    struct Case {
        std::string_view dos;
        std::string read;  // what the file holds; empty: the open is refused
    };
    const Case cases[] = {
        {"E:\\INV001\\LINK.ODT", ""},
        {"E:\\inv001\\link.odt", ""},
        {"E:\\INV001\\UP.ODT", ""},
        {"E:\\OUTDIR\\SECRET.ODT", ""},
        {"e:\\outdir\\secret.odt", ""},
        {"E:\\INV001\\INSIDE.ODT", "real pages"},
        {"E:\\SAMEDIR\\REAL.ODT", "real pages"},
        {"E:\\samedir\\real.odt", "real pages"},
    };
    for (const Case& t : cases) {
        int err = 0;
        std::unique_ptr<pc::File> f = m.open(t.dos, OpenMode::Read, Translation::Binary, err);
        std::optional<fs::path> host = m.resolve(t.dos, err);
        if (t.read.empty()) {
            EXPECT_FALSE(f) << t.dos;
            EXPECT_FALSE(host) << t.dos;
            EXPECT_EQ(err, pc::doserr::kAccessDenied) << t.dos;
            continue;
        }
        ASSERT_TRUE(f) << t.dos << " error " << err;
        std::string got(32, '\0');
        got.resize(f->read(std::span(reinterpret_cast<Byte*>(got.data()), got.size())));
        EXPECT_EQ(got, t.read) << t.dos;
        EXPECT_TRUE(host) << t.dos;
    }
    pc::FindData fd;
    EXPECT_EQ(m.find_first("E:\\OUTDIR\\*.*", pc::kAttrNormal, fd), pc::doserr::kAccessDenied);
    EXPECT_EQ(m.find_first("E:\\SAMEDIR\\*.*", pc::kAttrNormal, fd), 0);
    EXPECT_EQ(fd.name, "REAL.ODT");
    for (OpenMode mode :
         {OpenMode::Write, OpenMode::Append, OpenMode::ReadWrite, OpenMode::Replace}) {
        int err = 0;
        EXPECT_FALSE(m.open("OUT.PRN", mode, Translation::Text, err));
        EXPECT_EQ(err, pc::doserr::kAccessDenied);
        EXPECT_FALSE(m.open("E:\\OUTDIR\\NEW.PRN", mode, Translation::Text, err));
    }
    EXPECT_EQ(slurp(root_ / "outside/SECRET.ODT"), "secret");
    EXPECT_FALSE(fs::exists(root_ / "outside/NEW.PRN"));
}

// A name is taken as DOS takes it: cut to 8.3; a second dot makes no name. Names in the PC's
// characters are the UTF-8 of those characters on the host, made and found so.
TEST_F(Dos, NamesAreCutTo83AndKeptInUtf8OnTheHost) {
    spit(root_ / "c/naïve.txt", "found");
    spit(root_ / "c/Ünïcode/ÉTÉ.ODT", "summer");
    spit(root_ / "c/LONGDIRE.NAM/X.TXT", "x");
    config_.current_dir = "\\";
    Machine m = make();
    struct Case {
        std::string_view dos;
        std::string host;  // relative to drive C; empty: refused
    };
    const Case cases[] = {
        {"\\QVCACHE_OF_A_LONG_NAME.ODTX", "QVCACHE_.ODT"},
        {"\\ABCDEFGHIJK", "ABCDEFGH"},
        {"\\LONGDIRECTORY.NAME\\X.TXT", "LONGDIRE.NAM/X.TXT"},
        {"\\Qv\\FRM\\PRN_CODE.SETUP", "Qv/Frm/prn_code.SET"},
        {"\\NAME.", "NAME"},
        {"\\A.B.C", ""},
        {"\\CAF\x82.TXT", "CAFé.TXT"},
        {"\\NA\x8BVE.TXT", "naïve.txt"},
        {"\\\x9A"
         "N\x8B"
         "CODE\\\x90T\x90.ODT",
         "Ünïcode/ÉTÉ.ODT"},
    };
    for (const Case& t : cases) {
        int err = 0;
        std::optional<fs::path> host = m.resolve(t.dos, err);
        if (t.host.empty()) {
            EXPECT_FALSE(host) << t.dos;
            continue;
        }
        ASSERT_TRUE(host) << t.dos << " error " << err;
        EXPECT_EQ(host->lexically_relative(root_ / "c"), fs::path(t.host)) << t.dos;
    }
    int err = 0;
    std::unique_ptr<pc::File> f = m.open("\\CAF\x82.TXT", OpenMode::Write, Translation::Text, err);
    ASSERT_TRUE(f) << err;
    f->write("made");
    f->close();
    EXPECT_EQ(slurp(root_ / "c/CAFé.TXT"), "made");
    f = m.open("\\NA\x8BVE.TXT", OpenMode::Read, Translation::Text, err);
    ASSERT_TRUE(f) << err;
    pc::FindData fd;
    ASSERT_EQ(m.find_first("\\*.TXT", pc::kAttrNormal, fd), 0);
    EXPECT_EQ(fd.name, "CAF\x82.TXT");
    ASSERT_EQ(m.find_next(fd), 0);
    EXPECT_EQ(fd.name, "NA\x8BVE.TXT");
}

// A file's position is one for reads, seeks and writes alike, whatever the reads buffered:
// small reads, a read larger than the buffer, a write after a read, a seek and a read past the
// end.
TEST_F(Dos, ReadsSeeksAndWritesShareOnePosition) {
    std::string bytes(10'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    spit(root_ / "c/POS.DAT", bytes);
    Machine m = make();
    int err = 0;
    auto f = m.open("\\POS.DAT", OpenMode::ReadWrite, Translation::Binary, err);
    ASSERT_TRUE(f) << err;
    auto read = [&f](std::size_t n) {
        std::string got(n, '\0');
        got.resize(f->read(std::span(reinterpret_cast<Byte*>(got.data()), got.size())));
        return got;
    };
    EXPECT_EQ(read(10), bytes.substr(0, 10));
    EXPECT_EQ(f->tell(), 10);
    EXPECT_EQ(read(6000), bytes.substr(10, 6000));
    EXPECT_EQ(f->tell(), 6010);
    EXPECT_EQ(read(3), bytes.substr(6010, 3));
    EXPECT_EQ(f->write("XY"), 2u);  // where the reads left the file, not where they read ahead
    EXPECT_EQ(f->tell(), 6015);
    EXPECT_EQ(read(2), bytes.substr(6015, 2));
    EXPECT_TRUE(f->seek(100));
    EXPECT_EQ(f->tell(), 100);
    EXPECT_EQ(f->write("Z"), 1u);
    EXPECT_EQ(read(1), bytes.substr(101, 1));
    EXPECT_TRUE(f->seek(9998));
    EXPECT_EQ(read(8000), bytes.substr(9998));
    EXPECT_TRUE(f->at_end());
    EXPECT_EQ(f->tell(), 10'000);
    EXPECT_TRUE(f->seek(6013));
    EXPECT_EQ(read(2), "XY");
    EXPECT_EQ(f->close(), 0);
    std::string want = bytes;
    want.replace(6013, 2, "XY");
    want[100] = 'Z';
    EXPECT_EQ(slurp(root_ / "c/POS.DAT"), want);
}

// A file opened to be written anew holds exactly what was written once it is closed, whatever
// it held before: shorter, longer, with a seek past what was written (zeros between, never
// the old bytes), or nothing at all; its length is the written one while it is open.
TEST_F(Dos, AFileWrittenAnewHoldsOnlyWhatWasWritten) {
    const std::string old(5000, 'o');
    struct Case {
        const char* name;
        std::function<void(pc::File&)> work;
        std::string want;
    };
    const Case cases[] = {
        {"shorter", [](pc::File& f) { f.write("new"); }, "new"},
        {"longer", [](pc::File& f) { f.write(std::string(6000, 'n')); }, std::string(6000, 'n')},
        {"nothing", [](pc::File&) {}, ""},
        {"a seek past the end",
         [](pc::File& f) {
             f.write("ab");
             f.seek(6);
             f.write("z");
         },
         std::string("ab\0\0\0\0z", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(root_ / "c/OUT.DAT", old);
        Machine m = make();
        int err = 0;
        auto f = m.open("\\out.dat", OpenMode::Write, Translation::Binary, err);
        ASSERT_TRUE(f) << err;
        c.work(*f);
        EXPECT_EQ(f->length(), static_cast<std::int64_t>(c.want.size()));
        EXPECT_EQ(f->close(), 0);
        EXPECT_EQ(slurp(root_ / "c/OUT.DAT"), c.want);
        EXPECT_FALSE(fs::exists(root_ / "c/out.dat"));  // the file there, not a second one
    }
}

// copy_from copies the rest of the source, from its position, to the destination's position,
// leaving both where reads and writes would; text mode and a drive with a limit are left to
// the caller's reads and writes.
TEST_F(Dos, CopyFromCopiesTheRestOfTheSource) {
    std::string bytes(200'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    spit(root_ / "e/BIG.ODT", bytes);
    spit(root_ / "c/CACHE.ODT", std::string(300'000, 'x'));
    Machine m = make();
    int err = 0;
    auto in = m.open("E:\\BIG.ODT", OpenMode::Read, Translation::Binary, err);
    auto out = m.open("C:\\CACHE.ODT", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(in->seek(1000));
    ASSERT_EQ(out->write("head"), 4u);
    const std::optional<std::int64_t> copied = out->copy_from(*in);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, 199'000);
    EXPECT_EQ(in->tell(), 200'000);
    EXPECT_EQ(in->get_byte(), -1);
    EXPECT_EQ(out->tell(), 199'004);
    EXPECT_EQ(out->write("!"), 1u);
    EXPECT_EQ(out->close(), 0);
    EXPECT_EQ(slurp(root_ / "c/CACHE.ODT"), "head" + bytes.substr(1000) + "!");

    auto text = m.open("E:\\BIG.ODT", OpenMode::Read, Translation::Text, err);
    auto to = m.open("C:\\CACHE.ODT", OpenMode::Write, Translation::Binary, err);
    EXPECT_FALSE(to->copy_from(*text).has_value());
    m.faults().disk_fills_after('C', 10);
    auto binary = m.open("E:\\BIG.ODT", OpenMode::Read, Translation::Binary, err);
    EXPECT_FALSE(to->copy_from(*binary).has_value());
}

TEST_F(Dos, TextModeTranslatesLineEndsAndStopsAtCtrlZ) {
    Machine m = make();
    struct Case {
        std::string written;  // bytes on disk
        std::string read;     // what text mode reads
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\n", "a\rb\n"},          // a lone CR stays
        {"x\r", "x\r"},                // CR at the very end
        {"one\r\n\x1Atail", "one\n"},  // Ctrl-Z ends input
        {"\r\n\r\n", "\n\n"},
    };
    for (const Case& t : cases) {
        spit(root_ / "c/T.TXT", t.written);
        int err = 0;
        auto f = m.open("\\T.TXT", OpenMode::Read, Translation::Text, err);
        ASSERT_TRUE(f) << err;
        std::string got;
        Byte buf[3];  // small reads cross the CR LF pairs
        while (std::size_t n = f->read(buf)) got.append(reinterpret_cast<char*>(buf), n);
        EXPECT_EQ(got, t.read);
        EXPECT_TRUE(f->at_end());
        auto b = m.open("\\T.TXT", OpenMode::Read, Translation::Binary, err);
        std::string raw(t.written.size() + 4, '\0');
        raw.resize(b->read(std::span(reinterpret_cast<Byte*>(raw.data()), raw.size())));
        EXPECT_EQ(raw, t.written);
    }
    // Writing: LF becomes CR LF in text mode only.
    int err = 0;
    auto w = m.open("\\OUT.TXT", OpenMode::Write, Translation::Text, err);
    EXPECT_EQ(w->write("l1\nl2\n"), 6u);
    w->close();
    EXPECT_EQ(slurp(root_ / "c/OUT.TXT"), "l1\r\nl2\r\n");
    auto a = m.open("\\out.txt", OpenMode::Append, Translation::Binary, err);
    a->write("raw\n");
    a.reset();
    EXPECT_EQ(slurp(root_ / "c/OUT.TXT"), "l1\r\nl2\r\nraw\n");
}

TEST_F(Dos, LinesBytesAndPositions) {
    spit(root_ / "c/L.TXT", "first line\r\nsecond\r\nlast");
    Machine m = make();
    int err = 0;
    auto f = m.open("\\L.TXT", OpenMode::Read, Translation::Text, err);
    EXPECT_EQ(f->get_line(100), "first line\n");
    EXPECT_EQ(f->get_line(4), "seco");  // at most max_chars characters
    EXPECT_EQ(f->get_line(100), "nd\n");
    EXPECT_EQ(f->tell(), 20);
    EXPECT_EQ(f->get_line(100), "last");
    EXPECT_TRUE(f->at_end());
    EXPECT_EQ(f->get_line(100), std::nullopt);
    EXPECT_TRUE(f->seek(6));
    EXPECT_FALSE(f->at_end());
    EXPECT_EQ(f->get_byte(), 'l');
    EXPECT_EQ(f->length(), 24);
    EXPECT_EQ(f->write("x"), 0u);  // opened for reading
    EXPECT_EQ(f->error(), pc::doserr::kAccessDenied);
    EXPECT_EQ(f->close(), 0);
    EXPECT_EQ(f->close(), 0);
    EXPECT_EQ(f->get_byte(), -1);

    struct Case {
        std::string_view path;
        OpenMode mode;
        int error;
    };
    const Case failures[] = {
        {"\\MISSING.TXT", OpenMode::Read, pc::doserr::kFileNotFound},
        {"\\MISSING.TXT", OpenMode::ReadWrite, pc::doserr::kFileNotFound},
        {"\\QV", OpenMode::Read, pc::doserr::kAccessDenied},
        {"\\NODIR\\X.TXT", OpenMode::Write, pc::doserr::kPathNotFound},
        {"Q:\\X.TXT", OpenMode::Write, pc::doserr::kInvalidDrive},
    };
    for (const Case& t : failures) {
        err = 0;
        EXPECT_EQ(m.open(t.path, t.mode, Translation::Binary, err), nullptr) << t.path;
        EXPECT_EQ(err, t.error) << t.path;
    }
}

TEST_F(Dos, NotReadyDriveReachesTheHandlerWithoutAPrompt) {
    Machine m = make();
    std::vector<pc::CriticalError> seen;
    m.set_critical_error_handler([&](const pc::CriticalError& e) {
        seen.push_back(e);
        return pc::CriticalAction::Fail;
    });
    pc::FindData fd;
    EXPECT_EQ(m.find_first("F:*.*", pc::kAttrVolume, fd), pc::doserr::kNotReady);
    int err = 0;
    EXPECT_EQ(m.open("F:\\X.TXT", OpenMode::Write, Translation::Binary, err), nullptr);
    EXPECT_EQ(err, pc::doserr::kNotReady);
    pc::DiskFree df{};
    EXPECT_EQ(m.disk_free(6, df), pc::doserr::kNotReady);
    ASSERT_EQ(seen.size(), 3u);
    for (const pc::CriticalError& e : seen) {
        EXPECT_EQ(e.drive, 5);  // F
        EXPECT_EQ(e.error_code, 2);
        EXPECT_EQ(e.device_word & 0x80, 0);
    }
    EXPECT_EQ(seen[0].device_word & 1, 0);  // a read
    EXPECT_EQ(seen[1].device_word & 1, 1);  // a write

    // Retry after the disk went in succeeds; a disk taken out under an open file fails it.
    m.set_critical_error_handler([&](const pc::CriticalError&) {
        m.set_drive_ready('F', true);
        return pc::CriticalAction::Retry;
    });
    EXPECT_EQ(m.find_first("F:*.*", pc::kAttrVolume, fd), 0);
    EXPECT_EQ(fd.name, "OFFLINE");
    auto f = m.open("F:\\X.TXT", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(f);
    m.set_drive_ready('F', false);
    m.set_critical_error_handler(nullptr);  // none: the request fails silently
    EXPECT_EQ(f->write("data"), 0u);
    EXPECT_EQ(f->error(), pc::doserr::kNotReady);

    // A drive that has no host directory stays not ready when it is made ready: nothing of it
    // may land in the program's working directory.
    config_.drives.push_back({'G', {}, "", true, {}});
    Machine no_dir = make();
    no_dir.set_drive_ready('G', true);
    EXPECT_EQ(no_dir.open("G:QV_NODIR.TXT", OpenMode::Write, Translation::Binary, err), nullptr);
    EXPECT_EQ(err, pc::doserr::kNotReady);
    EXPECT_FALSE(fs::exists("QV_NODIR.TXT"));
}

TEST_F(Dos, FreeSpaceIsReportedExactlyInSectorsAndCappedForLargeDisks) {
    struct Case {
        std::uint64_t free_bytes;
        std::uint64_t want;  // free bytes as the product of the figures
    };
    const Case cases[] = {
        {0, 0},
        {512, 512},
        {1000, 512},  // whole sectors only
        {1'048'576, 1'048'576},
        {33'553'920, 33'553'920},  // 65535 sectors of 512: the last size of one-sector clusters
        {2'147'450'880, 2'147'450'880},  // 65535 clusters of 32 KiB
        {3'000'000'000ULL, 2'147'450'880},
        {500'000'000'000ULL, 2'147'450'880},
    };
    for (const Case& t : cases) {
        config_.drives[2].free_bytes = t.free_bytes;
        Machine m = make();
        pc::DiskFree df{};
        ASSERT_EQ(m.disk_free(5, df), 0);
        std::uint32_t product =
            std::uint32_t(df.avail_clusters) * df.sectors_per_cluster * df.bytes_per_sector;
        EXPECT_LE(std::uint64_t(product), 0x7FFFFFFFu);
        EXPECT_EQ(product, t.want) << t.free_bytes;
        EXPECT_GE(df.total_clusters, df.avail_clusters);
    }
    Machine m = make();
    pc::DiskFree df{};
    EXPECT_EQ(m.disk_free(3, df), 0);  // C: from the host file system
    EXPECT_EQ(m.disk_free(0, df), 0);  // the current drive
    EXPECT_EQ(m.disk_free(26, df), pc::doserr::kInvalidDrive);
    EXPECT_EQ(m.disk_free(27, df), pc::doserr::kInvalidDrive);
}

TEST_F(Dos, ADriveWithALimitFillsUp) {
    config_.drives[1].free_bytes = 1024;
    Machine m = make();
    int err = 0;
    auto f = m.open("D:\\BIG.DAT", OpenMode::Write, Translation::Binary, err);
    std::string chunk(1000, 'x');
    EXPECT_EQ(f->write(chunk), 1000u);
    EXPECT_EQ(f->write(chunk), 24u);  // the rest of the space
    EXPECT_EQ(f->error(), pc::doserr::kDiskFull);
    EXPECT_EQ(f->write("y"), 0u);
    f.reset();
    EXPECT_EQ(fs::file_size(root_ / "d/BIG.DAT"), 1024u);
    pc::DiskFree df{};
    m.disk_free(4, df);
    EXPECT_EQ(df.avail_clusters, 0);
    // Emptying the file gives the space back; text mode counts the CR it adds.
    auto g = m.open("D:\\big.dat", OpenMode::Write, Translation::Text, err);
    EXPECT_EQ(g->write(std::string(1022, 'z') + "\n\n"), 1023u);
    EXPECT_EQ(g->error(), pc::doserr::kDiskFull);
}

TEST_F(Dos, FindFirstGivesLabelsAndFiles) {
    config_.drives[1].label = "ABCDEFGHI";
    Machine m = make();
    struct Case {
        std::string_view pattern;
        int error;
        std::string name;
    };
    const Case labels[] = {
        {"C:*.*", 0, "SYSTEM"},
        {"D:*.*", 0, "ABCDEFGH.I"},
        {"E:*.*", 0, "A_LONG_N.AME"},
        {"G:*.*", pc::doserr::kInvalidDrive, ""},
    };
    for (const Case& t : labels) {
        pc::FindData fd;
        EXPECT_EQ(m.find_first(t.pattern, pc::kAttrVolume, fd), t.error) << t.pattern;
        if (!t.error) {
            EXPECT_EQ(fd.name, t.name);
            EXPECT_EQ(fd.attrib, pc::kAttrVolume);
        }
    }
    config_.drives[1].label.clear();
    Machine unlabelled = make();
    pc::FindData fd;
    EXPECT_EQ(unlabelled.find_first("D:*.*", pc::kAttrVolume, fd), pc::doserr::kNoMoreFiles);

    const Case files[] = {
        {"E:\\DIR0001\\FILE0001.ODT", 0, "FILE0001.ODT"},
        {"e:\\dir0001\\*.odt", 0, "FILE0001.ODT"},
        {"E:\\*.*", 0, "README.TXT"},  // directories are not normal files
        {"E:\\READ?E.*", 0, "README.TXT"},
        {"E:\\*", pc::doserr::kNoMoreFiles, ""},  // no dot: names without an extension
        {"E:\\DIR0001\\NONE.ODT", pc::doserr::kNoMoreFiles, ""},
        {"E:\\NODIR\\*.*", pc::doserr::kPathNotFound, ""},
    };
    for (const Case& t : files) {
        EXPECT_EQ(m.find_first(t.pattern, pc::kAttrNormal, fd), t.error) << t.pattern;
        if (!t.error) {
            EXPECT_EQ(fd.name, t.name) << t.pattern;
        }
    }
    ASSERT_EQ(m.find_first("E:\\DIR0001\\FILE0001.ODT", 0, fd), 0);
    EXPECT_EQ(fd.size, 5u);
    ASSERT_EQ(m.find_first("E:\\*.*", pc::kAttrDir, fd), 0);
    EXPECT_EQ(fd.name, "DIR0001");
    EXPECT_EQ(fd.attrib, pc::kAttrDir);
    ASSERT_EQ(m.find_next(fd), 0);
    EXPECT_EQ(fd.name, "README.TXT");
    EXPECT_EQ(fd.attrib, pc::kAttrNormal);
    EXPECT_EQ(m.find_next(fd), pc::doserr::kNoMoreFiles);
}

TEST_F(Dos, PrinterDevicesGoToTheirTargets) {
    fs::path prn = root_ / "printer.out", lpt2 = root_ / "lpt2.out";
    config_.devices = {
        {"LPT1", pc::DeviceConfig::Kind::File, prn.string()},
        {"LASER", pc::DeviceConfig::Kind::Command, "cat > '" + lpt2.string() + "'"},
        {"BROKEN", pc::DeviceConfig::Kind::Command, "cat >/dev/null; exit 3"},
    };
    Machine m = make();
    struct Case {
        std::string_view name;
        Translation tr;
        std::string_view text;
    };
    const Case cases[] = {
        {"PRN", Translation::Text, "a\n"},  // PRN and LPT1 are one device
        {"LPT1", Translation::Binary, "b\n"},
        {"lpt1:", Translation::Binary, "c"},
        {"C:\\QV\\PRN.TXT", Translation::Binary, "d"},  // a device name in any directory
    };
    for (const Case& t : cases) {
        int err = 0;
        auto f = m.open(t.name, OpenMode::Write, t.tr, err);
        ASSERT_TRUE(f) << t.name << " " << err;
        EXPECT_EQ(f->write(t.text), t.text.size());
        EXPECT_EQ(f->close(), 0);
    }
    EXPECT_EQ(slurp(prn), "a\r\nb\ncd");
    int err = 0;
    auto laser = m.open("LASER", OpenMode::Write, Translation::Text, err);
    ASSERT_TRUE(laser);
    laser->write("page\n");
    EXPECT_EQ(laser->close(), 0);
    EXPECT_EQ(slurp(lpt2), "page\r\n");
    auto broken = m.open("BROKEN", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(broken);
    broken->write("x");
    EXPECT_NE(broken->close(), 0);  // the print command failed: the program hears of it
    auto nul = m.open("NUL", OpenMode::Write, Translation::Binary, err);
    EXPECT_EQ(nul->write("gone"), 4u);

    config_.devices.clear();
    Machine bare = make();
    bool told = false;
    bare.set_critical_error_handler([&](const pc::CriticalError& e) {
        told = (e.device_word & 0x80) != 0;
        return pc::CriticalAction::Fail;
    });
    EXPECT_EQ(bare.open("PRN", OpenMode::Write, Translation::Text, err), nullptr);
    EXPECT_EQ(err, pc::doserr::kNotReady);
    EXPECT_TRUE(told);
}

// Every DOS device name is the device in any directory and with any extension; a device that
// the installation has not attached fails to open and leaves no file behind.
TEST_F(Dos, DeviceNamesAreDevicesEverywhere) {
    const fs::path prn = root_ / "printer.out", report = root_ / "report.out";
    config_.devices = {
        {"PRN", pc::DeviceConfig::Kind::File, prn.string()},
        {"DEMOPRN", pc::DeviceConfig::Kind::File, report.string()},
        {"COM1", pc::DeviceConfig::Kind::File, (root_ / "serial.out").string()},
    };
    Machine m = make();
    enum class Opens { Printer, Report, Serial, Nul, NotReady, File };
    struct Case {
        std::string_view name;
        bool device;
        Opens opens;
    };
    const Case cases[] = {
        {"PRN", true, Opens::Printer},
        {"lpt1", true, Opens::Printer},
        {"\\QV\\LPT1.TXT", true, Opens::Printer},
        {"C:LPT1:", true, Opens::Printer},
        {"DEMOPRN", true, Opens::Report},
        {"\\X\\demoprn.lst", true, Opens::Report},
        {"AUX", true, Opens::Serial},
        {"com1.dat", true, Opens::Serial},
        {"NUL", true, Opens::Nul},
        {"\\QV\\NUL.TXT", true, Opens::Nul},
        {"LPT2", true, Opens::NotReady},
        {"LPT2.LST", true, Opens::NotReady},
        {"\\QV\\LPT3", true, Opens::NotReady},
        {"lpt2 .txt", true, Opens::NotReady},
        {"CON", true, Opens::NotReady},
        {"CLOCK$", true, Opens::NotReady},
        {"COM2", true, Opens::NotReady},
        {"COM3.X", true, Opens::NotReady},
        {"COM4", true, Opens::NotReady},
        {"D:\\QV\\CON.TXT", true, Opens::NotReady},
        {"LPT4", false, Opens::File},
        {"COM5", false, Opens::File},
        {"PRNX", false, Opens::File},
        {"CONFIG.SYS", false, Opens::File},
        {"LPT", false, Opens::File},
        {"CLOCK", false, Opens::File},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(m.is_device(t.name), t.device) << t.name;
        std::vector<pc::CriticalError> told;
        m.set_critical_error_handler([&](const pc::CriticalError& e) {
            told.push_back(e);
            return pc::CriticalAction::Fail;
        });
        int err = 0;
        std::unique_ptr<pc::File> f = m.open(t.name, OpenMode::Write, Translation::Binary, err);
        if (t.opens == Opens::NotReady) {
            EXPECT_EQ(f, nullptr) << t.name;
            EXPECT_EQ(err, pc::doserr::kNotReady) << t.name;
            ASSERT_EQ(told.size(), 1u) << t.name;
            EXPECT_NE(told[0].device_word & 0x80, 0) << t.name;  // a character device
            continue;
        }
        ASSERT_TRUE(f) << t.name << " " << err;
        EXPECT_EQ(f->write(std::string(t.name) + "\n"), t.name.size() + 1);
        EXPECT_EQ(f->close(), 0);
    }
    EXPECT_EQ(slurp(prn), "PRN\nlpt1\n\\QV\\LPT1.TXT\nC:LPT1:\n");
    EXPECT_EQ(slurp(report), "DEMOPRN\n\\X\\demoprn.lst\n");
    EXPECT_EQ(slurp(root_ / "serial.out"), "AUX\ncom1.dat\n");
    // Only the names that are no devices became files; a device name never did.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(root_ / "c/Qv"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CLOCK", "COM5", "CONFIG.SYS", "Frm", "LPT", "LPT4",
                                               "PRNX"}));
    EXPECT_FALSE(fs::exists(root_ / "d/QV/CON.TXT"));
}

// A removable drive is ready exactly while its slot holds a disk, and takes the disk's label
// from its label file, which no listing shows; both are read again at every request.
TEST_F(Dos, RemovableDriveFindsTheDiskOnceItIsMovedIn) {
    fs::create_directories(root_ / "g");
    spit(root_ / "OFFLINE0001/DOCS/PAGES.ODT", "page one\f");
    spit(root_ / "OFFLINE0001" / pc::kMediumLabelFile, "OFFLINE0001\n");
    pc::DriveConfig g{'G', root_ / "g", "", false, {}};
    g.removable = true;
    config_.drives.push_back(g);
    Machine m = make();
    int handler_calls = 0;
    m.set_critical_error_handler([&](const pc::CriticalError& e) {
        ++handler_calls;
        EXPECT_EQ(e.drive, 6);
        EXPECT_EQ(e.error_code, 2);
        return pc::CriticalAction::Fail;
    });
    pc::FindData fd;
    EXPECT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), pc::doserr::kNotReady);
    EXPECT_EQ(handler_calls, 1);
    pc::DiskFree df{};
    EXPECT_EQ(m.disk_free(7, df), pc::doserr::kNotReady);

    // The disk goes in while the program runs.
    fs::rename(root_ / "OFFLINE0001", root_ / "g/OFFLINE0001");
    ASSERT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), 0);
    EXPECT_EQ(fd.name, "OFFLINE0.001");
    EXPECT_EQ(m.find_first("G:\\*.*", pc::kAttrNormal | pc::kAttrDir, fd), 0);
    EXPECT_EQ(fd.name, "DOCS");
    EXPECT_EQ(m.find_next(fd), pc::doserr::kNoMoreFiles);  // the label file is not listed
    EXPECT_EQ(m.disk_free(7, df), 0);
    int err = -1;
    std::optional<fs::path> host = m.resolve("G:\\DOCS\\PAGES.ODT", err);
    ASSERT_TRUE(host) << err;
    EXPECT_EQ(*host, root_ / "g/OFFLINE0001/DOCS/PAGES.ODT");
    std::unique_ptr<pc::File> f =
        m.open("G:\\DOCS\\PAGES.ODT", OpenMode::Read, Translation::Binary, err);
    ASSERT_TRUE(f) << err;

    // A new label is read at the next request; taken out, the disk fails its open file.
    spit(root_ / "g/OFFLINE0001" / pc::kMediumLabelFile, "RELABELLED\r\n");
    ASSERT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), 0);
    EXPECT_EQ(fd.name, "RELABELL.ED");
    fs::rename(root_ / "g/OFFLINE0001", root_ / "OFFLINE0001");
    Byte buf[16];
    EXPECT_EQ(f->read(buf), 0u);
    EXPECT_EQ(f->error(), pc::doserr::kNotReady);
    EXPECT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), pc::doserr::kNotReady);

    // Inserted during the critical-error protocol, the disk is there at the retry. A disk
    // without a label file has no label; hidden entries and plain files of the slot are none.
    spit(root_ / "g/.hidden/X", "x");
    spit(root_ / "g/notes.txt", "x");
    fs::remove(root_ / "OFFLINE0001" / pc::kMediumLabelFile);
    m.set_critical_error_handler([&](const pc::CriticalError&) {
        fs::rename(root_ / "OFFLINE0001", root_ / "g/DISK");
        return pc::CriticalAction::Retry;
    });
    EXPECT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), pc::doserr::kNoMoreFiles);
    EXPECT_TRUE(fs::exists(root_ / "g/DISK/DOCS/PAGES.ODT"));
}

// A disk's label file gives its first line, read up to the line end and at most 11 characters,
// in capitals as DOS keeps labels; a label file that is a link out of the disk gives none.
TEST_F(Dos, TheLabelFileGivesAtMostElevenCapitalsOfItsFirstLine) {
    fs::create_directories(root_ / "g/DISK");
    spit(root_ / "outside.txt", "root:secret\n");
    pc::DriveConfig g{'G', root_ / "g", "", false, {}};
    g.removable = true;
    config_.drives.push_back(g);
    Machine m = make();
    const std::pair<std::string, std::string> cases[] = {
        {"od_0001_a\nsecond line", "OD_0001_.A"},
        {"short\r\nsecond", "SHORT"},
        {"Disk One  \n", "DISK ONE"},
        {"a label far longer than a label can be\n", "A LABEL .FAR"},
        {"abcdefghijk" + std::string(100'000, 'x'), "ABCDEFGH.IJK"},
        {"\n", ""},
    };
    pc::FindData fd;
    for (const auto& [content, name] : cases) {
        spit(root_ / "g/DISK" / pc::kMediumLabelFile, content);
        const int rc = m.find_first("G:*.*", pc::kAttrVolume, fd);
        if (name.empty()) {
            EXPECT_EQ(rc, pc::doserr::kNoMoreFiles) << content;
        } else {
            ASSERT_EQ(rc, 0) << content;
            EXPECT_EQ(fd.name, name) << content;
        }
    }
    fs::remove(root_ / "g/DISK" / pc::kMediumLabelFile);
    fs::create_symlink(root_ / "outside.txt", root_ / "g/DISK" / pc::kMediumLabelFile);
    EXPECT_EQ(m.find_first("G:*.*", pc::kAttrVolume, fd), pc::doserr::kNoMoreFiles);
}

// A directory that cannot be read to its end fails the listing with a read fault, after the
// critical-error protocol; it never ends as "no more files" with the entries read so far.
TEST_F(Dos, AListingThatFailsPartWayIsAnError) {
    spit(root_ / "e/Dir0001/File0002.odt", "pages");
    spit(root_ / "e/Dir0001/File0003.odt", "pages");
    Machine m = make();
    std::vector<pc::CriticalError> told;
    m.set_critical_error_handler([&](const pc::CriticalError& e) {
        told.push_back(e);
        return pc::CriticalAction::Fail;
    });
    pc::FindData fd;
    m.faults().read_fails_at("E:\\DIR0001", 64);  // after two entries of 32 bytes
    EXPECT_EQ(m.find_first("E:\\DIR0001\\*.ODT", pc::kAttrNormal, fd), pc::doserr::kReadFault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].error_code, 0x0B);
    EXPECT_EQ(told[0].device_word & 0x87, 0x04);  // a read of the directory area of a disk
    EXPECT_EQ(told[0].drive, 4);
    // Other directories are read whole; a fault past the directory's end fails nothing.
    EXPECT_EQ(m.find_first("E:\\*.*", pc::kAttrNormal | pc::kAttrDir, fd), 0);
    m.faults().read_fails_at("E:\\DIR0001", 96);
    ASSERT_EQ(m.find_first("E:\\DIR0001\\*.ODT", pc::kAttrNormal, fd), 0);
    EXPECT_EQ(fd.rest.size(), 2u);
    // A handler whose retry finds the fault gone gets the whole listing.
    m.faults().read_fails_at("E:\\DIR0001", 0);
    m.set_critical_error_handler([&](const pc::CriticalError&) {
        m.faults().clear();
        return pc::CriticalAction::Retry;
    });
    ASSERT_EQ(m.find_first("E:\\DIR0001\\*.ODT", pc::kAttrNormal, fd), 0);
    EXPECT_EQ(fd.rest.size(), 2u);
}

// A per-session drive is each machine's own directory inside the configured one: what one
// writes there the other never sees, and it goes with its machine. A directory left behind by a
// process that has ended is removed by the next start; others are left alone.
TEST_F(Dos, APerSessionDriveIsEachProgramsOwn) {
    fs::create_directories(root_ / "sessions");
    pc::DriveConfig q{'Q', root_ / "sessions", "", false, {}};
    q.per_session = true;
    config_.drives.push_back(q);
    std::optional<Machine> a(std::in_place, config_, pc::make_simulated_clock());
    const fs::path a_dir = a->config().drives.back().host_dir;
    EXPECT_EQ(a_dir.parent_path(), root_ / "sessions");
    const std::string name = a_dir.filename().string();
    const std::string pid = std::to_string(::getpid());
    ASSERT_TRUE(name.ends_with("." + pid)) << name;
    const std::string prefix = name.substr(0, name.size() - pid.size());
    EXPECT_NE(prefix.find('@'), std::string::npos) << name;
    EXPECT_EQ(fs::status(a_dir).permissions() & fs::perms::all, fs::perms::owner_all);

    // A process that has ended left its directory; another host's and another name stay.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    spit(root_ / "sessions" / (prefix + std::to_string(gone)) / "QVCACHE.ODT", "old");
    spit(root_ / "sessions" / ("other@elsewhere." + std::to_string(gone)) / "QVCACHE.ODT", "x");
    spit(root_ / "sessions/shared/keep", "x");

    Machine b(config_, pc::make_simulated_clock());
    const fs::path b_dir = b.config().drives.back().host_dir;
    EXPECT_NE(a_dir, b_dir);
    EXPECT_FALSE(fs::exists(root_ / "sessions" / (prefix + std::to_string(gone))));
    EXPECT_TRUE(fs::exists(root_ / "sessions" / ("other@elsewhere." + std::to_string(gone))));
    EXPECT_TRUE(fs::exists(root_ / "sessions/shared/keep"));
    EXPECT_TRUE(fs::exists(a_dir));

    int err = 0;
    std::unique_ptr<pc::File> f =
        a->open("Q:\\QVCACHE.ODT", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(f) << err;
    f->write("pages of a");
    f->close();
    EXPECT_EQ(slurp(a_dir / "QVCACHE.ODT"), "pages of a");
    EXPECT_FALSE(b.open("Q:\\QVCACHE.ODT", OpenMode::Read, Translation::Binary, err));
    EXPECT_EQ(err, pc::doserr::kFileNotFound);
    a.reset();
    EXPECT_FALSE(fs::exists(a_dir));
    EXPECT_TRUE(fs::exists(b_dir));
}

// A file opened with Replace takes its name's place only when it is closed whole: until then,
// and after a failed write, a discard or a destruction without close, the earlier file stays
// as it was and nothing else is left in the directory.
TEST_F(Dos, AReplacingFileTakesItsPlaceOnlyWhenWhole) {
    config_.drives[0].free_bytes = 10'000;
    config_.current_dir = "\\";
    Machine m = make();
    const fs::path old_file = root_ / "c/OLD.PRN";
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_ / "c"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = {"OLD.PRN", "Qv"};
    struct Case {
        const char* name;
        std::function<void(pc::File&)> end;  // how the writing ends
        std::string after;                   // OLD.PRN afterwards
    };
    const Case cases[] = {
        {"closed whole", [](pc::File& f) { EXPECT_EQ(f.close(), 0); }, "new\r\n"},
        {"discarded", [](pc::File& f) { f.discard(); }, "old"},
        {"destroyed", [](pc::File&) {}, "old"},
        {"a failed write",
         [&m](pc::File& f) {
             m.faults().disk_fills_after('C', 3);
             EXPECT_EQ(f.write("more"), 3u);
             EXPECT_EQ(f.close(), pc::doserr::kDiskFull);
             m.faults().clear();
         },
         "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(old_file, "old");
        fs::permissions(old_file, fs::perms::owner_read | fs::perms::owner_write);
        int err = 0;
        std::unique_ptr<pc::File> f = m.open("old.prn", OpenMode::Replace, Translation::Text, err);
        ASSERT_TRUE(f) << err;
        EXPECT_EQ(f->write("new\n"), 4u);
        EXPECT_EQ(slurp(old_file), "old");
        EXPECT_EQ(entries(), before);
        pc::FindData fd;
        ASSERT_EQ(m.find_first("*.*", pc::kAttrNormal, fd), 0);
        EXPECT_EQ(fd.name, "OLD.PRN");
        EXPECT_TRUE(fd.rest.empty());
        c.end(*f);
        f.reset();
        EXPECT_EQ(slurp(old_file), c.after);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(fs::status(old_file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // A new name appears at the close; the space the replaced file held is free again.
    auto free_bytes = [&m] {
        pc::DiskFree df{};
        EXPECT_EQ(m.disk_free(3, df), 0);
        return std::uint64_t{df.avail_clusters} * df.sectors_per_cluster * df.bytes_per_sector;
    };
    const std::uint64_t free_before = free_bytes();
    int err = 0;
    std::unique_ptr<pc::File> f = m.open("NEW.PRN", OpenMode::Replace, Translation::Binary, err);
    ASSERT_TRUE(f) << err;
    f->write(std::string(1024, 'n'));
    EXPECT_FALSE(fs::exists(root_ / "c/NEW.PRN"));
    EXPECT_EQ(f->close(), 0);
    EXPECT_EQ(fs::file_size(root_ / "c/NEW.PRN"), 1024u);
    EXPECT_EQ(free_bytes(), free_before - 1024);
    f = m.open("NEW.PRN", OpenMode::Replace, Translation::Binary, err);
    f->write(std::string(512, 'n'));
    EXPECT_EQ(free_bytes(), free_before - 1024 - 512);
    EXPECT_EQ(f->close(), 0);
    EXPECT_EQ(free_bytes(), free_before - 512);
    // A directory of the name is no file to replace.
    fs::create_directories(root_ / "c/ADIR");
    EXPECT_FALSE(m.open("ADIR", OpenMode::Replace, Translation::Binary, err));
    EXPECT_EQ(err, pc::doserr::kAccessDenied);
}

// A file reaches its size limit: DOS's 4 GiB - 1 bytes, or the host's limit for the user; the
// write is short and says so.
TEST_F(Dos, AFileThatReachesItsSizeLimitSaysSo) {
    Machine m = make();
    int err = 0;
    std::unique_ptr<pc::File> f = m.open("C:\\BIG.DAT", OpenMode::Write, Translation::Binary, err);
    ASSERT_TRUE(f) << err;
    f->close();
    f = m.open("C:\\BIG.DAT", OpenMode::ReadWrite, Translation::Binary, err);
    ASSERT_TRUE(f->seek(0xFFFFFFF0));
    EXPECT_EQ(f->write(std::string(32, 'x')), 15u);
    EXPECT_EQ(f->error(), pc::doserr::kFileTooLarge);
    f.reset();
    fs::remove(root_ / "c/BIG.DAT");

    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{4096, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    f = m.open("C:\\LIMITED.DAT", OpenMode::Write, Translation::Binary, err);
    const std::size_t written = f->write(std::string(10'000, 'x'));
    const int error = f->error();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, 4096u);
    EXPECT_EQ(error, pc::doserr::kFileTooLarge);
}

// The fault seam: each fault fails the file or drive it names and nothing else.
TEST_F(Dos, FaultsFailWhatTheyName) {
    spit(root_ / "e/Dir0001/Other.odt", "0123456789");
    spit(root_ / "e/Dir0001/File0001.odt", std::string(10'000, 'p'));
    Machine m = make();
    std::vector<pc::CriticalError> told;
    m.set_critical_error_handler([&](const pc::CriticalError& e) {
        told.push_back(e);
        return pc::CriticalAction::Fail;
    });
    int err = 0;

    // A page file whose read fails at an offset: everything before it is read.
    m.faults().read_fails_at("e:\\dir0001\\file0001.odt", 5000);
    auto f = m.open("E:\\DIR0001\\FILE0001.ODT", OpenMode::Read, Translation::Binary, err);
    ASSERT_TRUE(f);
    std::string got(10'000, '\0');
    EXPECT_EQ(f->read(std::span(reinterpret_cast<Byte*>(got.data()), got.size())), 5000u);
    EXPECT_EQ(f->error(), pc::doserr::kReadFault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].error_code, 0x0B);
    EXPECT_EQ(told[0].drive, 4);
    auto other = m.open("E:\\DIR0001\\OTHER.ODT", OpenMode::Read, Translation::Text, err);
    EXPECT_EQ(other->get_line(100), "0123456789");
    f->seek(4990);
    EXPECT_EQ(f->get_line(100)->size(), 10u);

    // A file that vanishes between find-first and open.
    m.faults().vanishes_before_open("\\..\\DIR0001\\OTHER.ODT");  // not on this drive: C
    m.faults().vanishes_before_open("E:\\DIR0001\\OTHER.ODT");
    pc::FindData fd;
    EXPECT_EQ(m.find_first("E:\\DIR0001\\OTHER.ODT", pc::kAttrNormal, fd), 0);
    EXPECT_EQ(m.open("E:\\DIR0001\\OTHER.ODT", OpenMode::Read, Translation::Binary, err), nullptr);
    EXPECT_EQ(err, pc::doserr::kFileNotFound);

    // A cache disk that fills during a copy, whatever free space it reports.
    m.faults().disk_fills_after('c', 2500);
    auto cache = m.open("C:\\QVCACHE.ODT", OpenMode::Write, Translation::Binary, err);
    EXPECT_EQ(cache->write(std::string(2000, 'x')), 2000u);
    EXPECT_EQ(cache->write(std::string(2000, 'x')), 500u);
    EXPECT_EQ(cache->error(), pc::doserr::kDiskFull);
    EXPECT_EQ(cache->write("x"), 0u);
    auto d = m.open("D:\\BIG.DAT", OpenMode::Write, Translation::Binary, err);
    EXPECT_EQ(d->write(std::string(4000, 'x')), 4000u);

    // A drive that stops being ready after some requests: an open, a read and a write here.
    m.faults().not_ready_after('D', 3);
    told.clear();
    auto e = m.open("D:\\BIG.DAT", OpenMode::ReadWrite, Translation::Binary, err);
    ASSERT_TRUE(e);
    Byte buf[8];
    EXPECT_EQ(e->read(buf), 8u);
    EXPECT_EQ(e->write("y"), 1u);
    EXPECT_EQ(e->write("y"), 0u);
    EXPECT_EQ(e->error(), pc::doserr::kNotReady);
    EXPECT_EQ(m.find_first("D:*.*", pc::kAttrVolume, fd), pc::doserr::kNotReady);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].error_code, 2);
    EXPECT_EQ(m.find_first("E:*.*", pc::kAttrVolume, fd), 0);

    // A handler that clears the faults makes the retry succeed; clear() leaves none.
    m.set_critical_error_handler([&](const pc::CriticalError&) {
        m.faults().clear();
        return pc::CriticalAction::Retry;
    });
    EXPECT_EQ(m.find_first("D:\\*.*", pc::kAttrNormal, fd), 0);
    EXPECT_FALSE(m.faults().any());
    EXPECT_TRUE(m.open("E:\\DIR0001\\OTHER.ODT", OpenMode::Read, Translation::Binary, err));
}

// A console that only counts presents, at every occasion (no refresh interval).
class CountingConsole final : public pc::Console {
public:
    int presents = 0;
    void present(const Machine&) override { ++presents; }
    std::optional<pc::Key> read_key(int) override { return std::nullopt; }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
};

// Long file work shows the screen as it goes: reading a page file, copying it into the cache,
// printing; none of it brings back a screen the program has left.
TEST_F(Dos, FileWorkPresentsTheScreen) {
    spit(root_ / "e/BIG.ODT", std::string(100'000, 'p'));
    config_.devices = {{"PRN", pc::DeviceConfig::Kind::File, (root_ / "printer.out").string()}};
    Machine m = make();
    CountingConsole con;
    m.attach(&con);
    int err = 0;
    auto in = m.open("E:\\BIG.ODT", OpenMode::Read, Translation::Binary, err);
    auto cache = m.open("C:\\CACHE.ODT", OpenMode::Write, Translation::Binary, err);
    std::string block(60'000, '\0');
    for (std::size_t n;
         (n = in->read(std::span(reinterpret_cast<Byte*>(block.data()), block.size()))) > 0;)
        ASSERT_EQ(cache->write(std::string_view(block).substr(0, n)), n);
    const int copying = con.presents;
    EXPECT_GE(copying, 2 + 2);  // the two writes, and the host read of each block
    auto prn = m.open("PRN", OpenMode::Write, Translation::Text, err);
    prn->write("page 1\f");
    EXPECT_EQ(con.presents, copying + 1);
    m.leave_screen();
    prn->write("page 2\f");
    in->seek(0);
    in->read(std::span(reinterpret_cast<Byte*>(block.data()), block.size()));
    EXPECT_EQ(con.presents, copying + 1);
}

}  // namespace
