// Page-file paths and the disk's drive: the page file's name, the key of the document's notes and
// the overlay's path; the drive that holds the document's optical disk.
//
// A disk in a jukebox is reached through the jukebox's drive as it is stored. Any other disk is
// looked for by its volume label on the drives C: to Z:, which DOS shows as an 8.3 name and
// which matches od_label when the two are equal up to trailing blanks (a label of 1 to 11
// characters against the 11 of the blank-padded od_label); a
// drive that is not ready is skipped through the critical-error code it leaves in hard_error,
// without a prompt. When no drive holds the disk the user is asked to insert it, until it is
// found or Esc ends the view.
#include <cstdlib>

#include "platform/ascii/ascii.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::string note_file;
std::string form_path;
std::string drive_spec;
std::string volume_label;

namespace {

// clang-format off
constexpr std::size_t kNoteKeyChars  = 8;   // od_file of note_head
constexpr std::size_t kNoteKeyStart  = 8;   // "\" + a directory of 6 + "\" comes before it
constexpr std::size_t kQvDChars      = 3;   // what is taken of QV_D
constexpr std::size_t kLabelNameChars = 8;  // the name part of an 8.3 volume label
constexpr char        kEsc = 27;
// clang-format on

bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void BuildPaths() {
    std::string path(od_path.view());
    TrimRight(path);
    // Notes are keyed by the tail after "\DIRNAM\"; a longer directory leaves a tail longer
    // than the key column holds, which is cut to its 8 characters.
    note_file = path.size() > kNoteKeyStart ? path.substr(kNoteKeyStart, kNoteKeyChars) : "";
    path += ".";
    path += "ODT";
    od_path = path;

    std::string overlay(overlay_file.view());
    TrimRight(overlay);
    overlay_file = overlay;

    const char* qv_d = std::getenv("QV_D");
    std::string letter = qv_d != nullptr ? std::string(qv_d).substr(0, kQvDChars) : "";
    letter = ascii::upper(letter);
    form_path = letter + ":\\QV\\FRM\\" + overlay;
}

void FindODDisk() {
    const char stored = drive[0];
    if (IsDriveLetter(ascii::upper(stored))) {
        drive_spec = std::string(1, stored) + ":";
        volume_label = std::string(od_label.view());
        return;
    }
    pc::Machine& m = pc::machine();
    for (;;) {
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            std::string pattern = "C:*.*";
            pattern[0] = letter;
            pc::FindData found;
            const int rc = m.find_first(pattern, pc::kAttrVolume, found);
            if (hard_error != 0) {
                hard_error = 0;
                continue;
            }
            if (rc != 0) continue;
            std::string label = found.name;
            if (label.size() > kLabelNameChars) label.erase(kLabelNameChars, 1);
            // od_label is padded to its 11 characters, a shorter volume label is not: the two
            // are the same label when they are equal up to trailing blanks.
            TrimRight(label);
            if (label == od_label.clipped()) {
                drive_spec = std::string(1, letter) + ":";
                volume_label = std::string(od_label.view());
                return;
            }
        }
        msg_text = Sprintf("The optical disk [%s] is not in a drive.", od_label.c_str());
        msg_prompt =
            "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit.";
        if (MessageWindow(msg_text, msg_prompt, msg_frame_attr, msg_text_attr) == kEsc) {
            SetAbort(1);
            return;
        }
    }
}
