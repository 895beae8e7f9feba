// Page-file paths and the disk's drive: the page file's name, the key of the document's notes and
// the overlay's path; the drive that holds the document's optical disk.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::string note_file;
std::string form_path;
std::string drive_spec;
std::string volume_label;

void BuildPaths() {}
void FindODDisk() {}
