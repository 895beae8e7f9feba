// Notes: the notes window over the document's notes, newest first, and the adding of a note.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int32_t note_seq = 0;
std::int32_t note_author = 0;

void NotesMenu() {}
void DrawNotesBar(char /*choice*/) {}
void ShowNote(std::string_view /*first_name*/, std::string_view /*last_name*/, sql::Date /*note_date*/,
              std::string_view /*note*/) {}
void AddNote() {}
