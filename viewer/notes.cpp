// Notes: the notes window over the document's notes, newest first, and the adding of a note.
//
// A document's notes hang on its one note_head row; each note is a note_tail row. A note is
// stored in one transaction that looks the head row up again and creates it only when no
// workstation has made it yet, so that two workstations adding a document's first note at the
// same time share one head (the schema keeps one head per document too), and a note whose
// tail row cannot be stored leaves no head behind. A database that another workstation holds
// is waited for as the SQL client waits; when it stays locked nothing is stored and the window
// says so. Every text is bound as a value, never pasted into a statement: a note is stored and
// shown as typed, quotes, semicolons and backslashes included.
//
// A note whose author has no users_def row shows blank names (not the names of the note shown
// before it).
#include <string>

#include "platform/ascii/ascii.h"
#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int32_t note_seq = 0;
std::int32_t note_author = 0;

// The steps that only this file takes.

// The bar of the notes window with the choice (A, N, P or E) highlighted.
static void DrawNotesBar(char choice);
// Writes a note's author, date and text into rows 4 and 7 of the notes window.
static void ShowNote(std::string_view first_name, std::string_view last_name, sql::Date note_date,
                     std::string_view note);
// Asks for one note and stores it.
static void AddNote();

namespace {

// clang-format off
constexpr pc::Byte         kEsc       = 27;
constexpr pc::Byte         kEnter     = 13;
constexpr std::int16_t     kNoteChars = 50;  // note_tail.note
constexpr std::string_view kDateForm  = "mm/dd/yy";

// The items of the bar on row 1 of the notes window, left to right.
struct BarItem {
    char             choice;  // the item's letter
    std::int16_t     column;  // where its highlight stands
    std::string_view text;    // the highlight
};
constexpr BarItem kBar[] = {
    {'A',  1, " Add "},
    {'N',  6, " Next "},
    {'P', 12, " Previous "},
    {'E', 22, " Exit "},
};
constexpr std::string_view kBarText  = " Add  Next  Previous  Exit ";
constexpr int              kBarItems = static_cast<int>(std::size(kBar));
// clang-format on

// The scroll cursor of the notes window while NotesMenu runs: its position is the note shown.
sql::Cursor* notecurs = nullptr;

// The document's key for its notes: od_file as the column holds it.
sql::Char<8> NoteKey() { return sql::Char<8>(note_file); }

// The item of the bar `step` places to the right of the choice (left when negative), round
// the ring.
char MovedChoice(char choice, int step) {
    int at = 0;
    for (int i = 0; i < kBarItems; ++i)
        if (kBar[i].choice == choice) at = i;
    return kBar[((at + step) % kBarItems + kBarItems) % kBarItems].choice;
}

// Fetches a note of "notecurs" and shows it with its author's names; "No more records in
// that direction" when there is none in that direction.
void FetchAndShow(sql::Fetch where) {
    sql::Char<kNoteChars> note;
    sql::Date note_date;
    if (notecurs == nullptr || notecurs->fetch(where, 0, {note, note_date, note_author}) != 0) {
        NoMoreRecords();
        return;
    }
    sql::Char<15> first_name;
    sql::Char<25> last_name;
    AuthorNames(note_author, first_name, last_name);
    ShowNote(first_name.view(), last_name.view(), note_date, note.view());
}

// Stores a note of the signed-in user in one transaction: the document's head row (looked up
// again, created when there is none) and the note's row, or nothing at all. True when stored.
bool StoreNote(sql::Date today, std::string_view text) {
    if (sql::execute("begin work") != 0) return false;  // the database stayed locked
    const sql::Char<8> key = NoteKey();
    std::int32_t seq = FindNoteHead();
    bool stored = sql::sqlca.sqlcode == 0;
    if (sql::sqlca.sqlcode == sql::kNotFound) {
        stored =
            sql::execute(" insert into note_head values ( 0 , ? , ? , ? )",
                         {sql::Value(od_label), sql::Value(key), sql::Value(od_doc_offset)}) == 0;
        seq = sql::sqlca.sqlerrd[1];
    }
    stored = stored && sql::execute(" insert into note_tail values ( ? , ? , ? , ? )",
                                    {sql::Value(seq), sql::Value(user_seq), sql::Value(today),
                                     sql::Value(sql::Char<kNoteChars>(text))}) == 0;
    stored = stored && sql::execute("commit work") == 0;
    if (!stored) {
        sql::execute("rollback work");
        return false;
    }
    note_seq = seq;
    has_notes = 1;
    return true;
}

}  // namespace

std::int32_t FindNoteHead() {
    std::int32_t seq = 0;
    sql::select_into(
        " select note_seq from note_head where note_head . od_label = ? and note_head"
        " . od_file = ? and note_head . od_doc_offset = ?",
        {sql::Value(od_label), sql::Value(NoteKey()), sql::Value(od_doc_offset)}, {seq});
    return sql::sqlca.sqlcode == 0 ? seq : 0;
}

void OpenNotesCursor(sql::Cursor& cursor) {
    cursor.declare(
        " select note , note_date , user_id from note_tail where note_tail . note_seq"
        " = ? order by note_date");
    cursor.open({sql::Value(note_seq)});
}

void AuthorNames(std::int32_t author, sql::Char<15>& first_name, sql::Char<25>& last_name) {
    first_name.clear();
    last_name.clear();
    sql::select_into(
        " select user_fname , user_lname from users_def where users_def . user_seq ="
        " ?",
        {sql::Value(author)}, {first_name, last_name});
}

void NotesMenu() {
    const bool switched = SwitchLargeDisplay();
    {
        DialogWindow window(static_cast<std::int16_t>((screen_state.screen_cols - 54) / 2),
                            static_cast<std::int16_t>((screen_state.screen_rows - 9) / 2), 54, 9,
                            kSingleBorder, " Notes Menu ", frame_attr, window_attr);
        SetCursorType(0);
        WinPrintAt(6, 3, "First Name");
        WinPrintAt(20, 3, "Last Name");
        WinPrintAt(41, 3, "Note Date");
        WinPrintAt(2, 7, "[");
        WinPrintAt(53, 7, "]");

        note_seq = FindNoteHead();
        sql::Cursor cursor("notecurs", true);
        const CursorInUse in_use(notecurs, cursor);
        OpenNotesCursor(cursor);
        if (has_notes == 0) {
            NoMoreRecords();
        } else {
            ClearListMsg();
            FetchAndShow(sql::Fetch::Last);
        }

        char choice = 'A';
        for (bool done = false; !done;) {
            DrawNotesBar(choice);
            const char previous = choice;
            const pc::Key key = ReadWholeKey();
            ClearListMsg();
            char letter = key.ch == kEnter ? previous : static_cast<char>(key.ch);
            letter = ascii::upper(letter);
            if (key.ch == 0) {
                if (key.scan == pc::scan::kRight || key.scan == pc::scan::kDown)
                    choice = MovedChoice(previous, 1);
                else if (key.scan == pc::scan::kLeft || key.scan == pc::scan::kUp)
                    choice = MovedChoice(previous, -1);
                continue;  // the arrows only move the highlight
            }
            switch (letter) {
                case 'A':
                    choice = 'A';
                    DrawNotesBar(choice);
                    AddNote();
                    break;
                case 'N':
                    choice = 'N';
                    DrawNotesBar(choice);
                    FetchAndShow(sql::Fetch::Next);
                    break;
                case 'P':
                    choice = 'P';
                    DrawNotesBar(choice);
                    FetchAndShow(sql::Fetch::Prior);
                    break;
                case 'E':
                case static_cast<char>(kEsc): done = true; break;
                default: break;  // the choice stays
            }
        }
        cursor.close();
    }
    if (switched) SwitchDisplay();
    screen_state.cur_attr = screen_state.normal_attr;
    SetCursorType(0);
}

static void DrawNotesBar(char choice) {
    screen_state.cur_attr = screen_state.normal_attr;
    WinPrintAt(1, 1, kBarText);
    screen_state.cur_attr = screen_state.reverse_attr;
    for (const BarItem& item : kBar)
        if (item.choice == choice) WinPrintAt(item.column, 1, item.text);
    screen_state.cur_attr = screen_state.normal_attr;
}

static void ShowNote(std::string_view first_name, std::string_view last_name, sql::Date note_date,
                     std::string_view note) {
    screen_state.cur_attr = window_attr;
    WinPrintAt(6, 4, first_name);
    WinPrintAt(20, 4, last_name);
    WinPrintAt(41, 4, rt::FormatDate(note_date, kDateForm));
    WinPrintAt(3, 7, note);
}

static void AddNote() {
    screen_state.cur_attr = window_attr;
    std::string text;
    const sql::Date today = rt::CurrentDate();
    sql::Char<15> first_name;
    sql::Char<25> last_name;
    AuthorNames(user_seq, first_name, last_name);
    ShowNote(first_name.view(), last_name.view(), today, {});

    SetCursorType(1);
    pc::Byte key = 0;
    do {
        GotoXY(3, 7);
        key = EditLine(text, kNoteChars, 0, screen_state.cur_attr);
    } while (key != kExitEnter && key != kExitEsc);  // the moving keys stay in the field
    TrimRight(text);
    SetCursorType(0);

    if (key == kExitEsc || text.empty()) {
        screen_state.cur_attr = BrightWhite();
        WinPrintAt(3, 8, "No Notes were added to document");
        WinPrintAt(3, 7, std::string(kNoteChars, ' '));
        return;
    }
    if (!StoreNote(today, text)) {
        screen_state.cur_attr = BrightWhite();
        WinPrintAt(3, 8, "No Notes were added to document");  // the typed text stays
        return;
    }
    screen_state.cur_attr = BrightWhite();
    WinPrintAt(5, 8, "Note was added to document");
    // The cursor holds the new note too, and stands before the oldest note.
    if (notecurs == nullptr) return;
    notecurs->close();
    notecurs->open({sql::Value(note_seq)});
}
