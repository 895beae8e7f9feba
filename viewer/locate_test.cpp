// Page-file paths and the disk's drive: the paths built from the document globals, and the
// drive found by the jukebox or by the volume label, with the prompt for a disk in no drive.
#include "viewer/test_support.h"

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::ViewerTest;

class Locate : public ViewerTest {
protected:
    // The drive search as the view runs it: the handler installed, the colours set.
    void find() {
        setup_screen();
        machine->set_critical_error_handler(HardErrorHandler);
        hard_error = 0;
        abort_flag = 0;
        drive_spec.clear();
        volume_label.clear();
        FindODDisk();
    }
};

TEST_F(Locate, BuildPathsMakesTheFileNameTheNoteKeyAndTheOverlayPath) {
    struct Case {
        const char* path;      // od_path as the application side hands it
        const char* qv_d;      // nullptr: unset
        const char* odt;       // od_path afterwards
        const char* note_key;  // note_file
        const char* form;      // form_path
    };
    const Case cases[] = {
        {"\\INV001\\I0000001  ", "d", "\\INV001\\I0000001.ODT", "I0000001",
         "D:\\QV\\FRM\\TEST.FOV"},
        {"\\ABCD\\EFGHIJKL", "D", "\\ABCD\\EFGHIJKL.ODT", "GHIJKL", "D:\\QV\\FRM\\TEST.FOV"},
        {"\\ABCDEFGH\\IJKLMNOP", "D", "\\ABCDEFGH\\IJKLMNOP.ODT", "H\\IJKLMN",
         "D:\\QV\\FRM\\TEST.FOV"},
        {"\\A\\B", "D", "\\A\\B.ODT", "", "D:\\QV\\FRM\\TEST.FOV"},
        {"\\DOCS\\TEST", nullptr, "\\DOCS\\TEST.ODT", "ST", ":\\QV\\FRM\\TEST.FOV"},
        {"\\DOCS\\TEST", "efgh", "\\DOCS\\TEST.ODT", "ST", "EFG:\\QV\\FRM\\TEST.FOV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        od_path = c.path;
        overlay_file = "TEST.FOV    ";
        if (c.qv_d)
            ::setenv("QV_D", c.qv_d, 1);
        else
            ::unsetenv("QV_D");
        BuildPaths();
        EXPECT_EQ(od_path.clipped(), c.odt);
        EXPECT_EQ(note_file, c.note_key);
        EXPECT_EQ(form_path, c.form);
        EXPECT_EQ(overlay_file.clipped(), "TEST.FOV");
    }
}

// The drive table of each case: the letters, their labels, the ones that are not ready.
TEST_F(Locate, TheDiskIsFoundByItsLabel) {
    struct Drive {
        char letter;
        const char* label;
        bool ready;
    };
    struct Case {
        const char* name;
        std::vector<Drive> drives;
        const char* label;  // od_label
        const char* found;  // drive_spec; "" when the prompt came
    };
    const Case cases[] = {
        {"behind a drive that is not ready",
         {{'D', "", false}, {'E', "DISK0000001", true}},
         "DISK0000001",
         "E:"},
        {"two drives with one label",
         {{'G', "SAME0000001", true}, {'F', "SAME0000001", true}},
         "SAME0000001",
         "F:"},
        {"a long label shown as 8.3", {{'F', "A_LONG_NAME", true}}, "A_LONG_NAME", "F:"},
        // A label of any length matches od_label padded to 11; DOS shows one of 9 to 11
        // characters as 8.3.
        {"1 character", {{'F', "A", true}}, "A", "F:"},
        {"8 characters", {{'F', "ABCDEFGH", true}}, "ABCDEFGH", "F:"},
        {"9 characters", {{'F', "ABCDEFGHI", true}}, "ABCDEFGHI", "F:"},
        {"10 characters", {{'F', "ABCDEFGHIJ", true}}, "ABCDEFGHIJ", "F:"},
        {"11 characters", {{'F', "ABCDEFGHIJK", true}}, "ABCDEFGHIJK", "F:"},
        {"a shorter label is another one", {{'F', "ABCDEFGHI", true}}, "ABCDEFGH", ""},
        {"a longer label is another one", {{'F', "ABCDEFGH", true}}, "ABCDEFGHI", ""},
        {"case counts", {{'F', "disk0000001", true}}, "DISK0000001", ""},
        {"a drive without a label", {{'F', "", true}}, "DISK0000009", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.drives.erase(config.drives.begin() + 1, config.drives.end());  // C only
        for (const Drive& d : c.drives) {
            add_drive(d.letter, std::string(1, d.letter), d.label);
            config.drives.back().not_ready = !d.ready;
        }
        boot();
        od_label = c.label;
        drive = "0";
        keys("<Esc>");
        find();
        EXPECT_EQ(drive_spec, c.found);
        if (*c.found) {
            EXPECT_EQ(volume_label, std::string(od_label.view()));
            EXPECT_EQ(abort_flag, 0);
            EXPECT_EQ(console.keys_left(), 1u);
            console = term::HeadlessConsole();
        } else {
            EXPECT_EQ(abort_flag, 1);
            EXPECT_EQ(console.keys_left(), 0u);
        }
        EXPECT_EQ(hard_error, 0);
    }
}

// A jukebox drive is taken as it is stored, lower case too, without looking at any label.
TEST_F(Locate, AJukeboxDriveIsTakenAsStored) {
    for (const char* letter : {"j", "J", "d"}) {
        drive = letter;
        od_label = "NOWHERE0001";
        find();
        EXPECT_EQ(drive_spec, std::string(letter) + ":");
        EXPECT_EQ(volume_label, "NOWHERE0001");
        EXPECT_EQ(abort_flag, 0);
    }
}

// The prompt asks again until the disk is in a drive: a key without the disk shows it again;
// Enter after the disk was inserted while the box waited finds it.
TEST_F(Locate, EnterAfterTheDiskWasInsertedFindsIt) {
    add_drive('G', "g", "LATE0000001");
    config.drives.back().not_ready = true;
    boot();
    int asked = 0;
    console.set_before_key([&](term::HeadlessConsole&) {
        if (++asked == 2) machine->set_drive_ready('G', true);
    });
    od_label = "LATE0000001";
    drive = "0";
    keys("x<Enter>");
    find();
    EXPECT_EQ(drive_spec, "G:");
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_GE(boxes_shown(
                  console, "The optical disk [LATE0000001] is not in a drive.",
                  "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit."),
              1);
    console.set_before_key({});
}

}  // namespace
