// The search of one document for the hit-list text search: a reduced start-up, the progress
// window, the disk and the page file as the viewer finds them, and a scan of the document's
// pages for the search text.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

int HitTextSearch(int /*nargs*/) { return 0; }
void OpenHitDocument() {}
void MakeODTName() {}
void InitHitScreen() {}
void ScanDocForText() {}
