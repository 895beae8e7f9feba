// Opening the page file: the full path on the disk found, and on a multi-user installation the
// copy of the whole page file into the local cache file, which is then opened instead.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::unique_ptr<pc::File> page_file;
std::string               cache_path;

void OpenODFile() {}
std::int16_t IsMultiUser() { return 0; }
void ShowMountMessage() {}
int FileCopy(std::string_view /*source*/, std::string_view /*destination*/) { return 0; }
