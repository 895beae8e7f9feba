// Notes: the notes window and its bar, stepping through a document's notes newest first, adding
// a note (the first one creates the document's head row), the messages, and what the database
// is left holding when a note cannot be stored: a failed note row, a database another
// workstation holds, several workstations adding a document's first note at once.
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/runtime/runtime.h"
#include "viewer/test_support.h"

namespace {

using viewer_testing::PrintTest;

constexpr const char* kNoMore = "No more records in that direction";
constexpr const char* kNotAdded = "No Notes were added to document";

class Notes : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        ASSERT_EQ(sql::execute("insert into users_def values ( 0 , \"DEMO\" , \"USER\" , \"A\" )"),
                  0);
        user_seq = sql::sqlca.sqlerrd[1];
        has_notes = 0;
    }
    // A user; returns the user_seq.
    static std::int32_t add_user(const char* first, const char* last) {
        EXPECT_EQ(sql::execute("insert into users_def values ( 0 , ? , ? , \"A\" )",
                               {sql::Value(sql::Char<15>(first)), sql::Value(sql::Char<25>(last))}),
                  0);
        return sql::sqlca.sqlerrd[1];
    }
    // The head row of the document (of note_file `file`); returns its note_seq.
    static std::int32_t add_head(const char* file = "TEST") {
        EXPECT_EQ(sql::execute(" insert into note_head values ( 0 , ? , ? , ? )",
                               {sql::Value(od_label), sql::Value(sql::Char<8>(file)),
                                sql::Value(od_doc_offset)}),
                  0);
        return sql::sqlca.sqlerrd[1];
    }
    static void add_note(std::int32_t seq, std::int32_t author, int month, int day,
                         const char* text) {
        EXPECT_EQ(sql::execute(" insert into note_tail values ( ? , ? , ? , ? )",
                               {sql::Value(seq), sql::Value(author),
                                sql::Value(sql::Date::from_ymd(1993, month, day)),
                                sql::Value(sql::Char<50>(text))}),
                  0);
    }
    static std::int32_t count(const char* statement) {
        std::int32_t n = -1;
        sql::select_into(statement, {}, {n});
        return n;
    }
    // Runs the notes window over the script, which closes it.
    void run(std::string_view script) { run_keys(script, NotesMenu); }

    // Rows of the window (inner area at (13, 8) on 80 x 25), 0-based on the screen.
    static std::string names(const pc::Picture& p) { return p.text_at(10, 17, 40); }
    static std::string date(const pc::Picture& p) { return p.text_at(10, 52, 8); }
    static std::string note(const pc::Picture& p) { return p.text_at(13, 14, 50); }
    static std::string message(const pc::Picture& p) { return p.text_at(14, 12, 33); }
    // The bar's text in reverse video.
    static std::string highlighted(const pc::Picture& p) {
        std::string out;
        for (int c = 12; c < 12 + 27; ++c)
            if (p.at(7, c).attr == 0x70) out += static_cast<char>(p.at(7, c).ch);
        return out;
    }
    // What the window shows of a note: first name, last name, date and note, trimmed.
    static std::string shown_note(const pc::Picture& p) {
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        // The last name is written over the first name's last cell, the date over the last
        // name's last four.
        return trim(p.text_at(10, 17, 14)) + "|" + trim(p.text_at(10, 31, 21)) + "|" + date(p) +
               "|" + trim(note(p));
    }
};

// The window at (13, 8) with its title, headings and brackets; the bar with Add highlighted at
// the start; the arrows move the highlight round the bar and do nothing else; Enter acts on the
// highlighted item.
TEST_F(Notes, WindowAndBar) {
    run("<Right><Right><Right><Right><Left><Left><Down><Up><Up><Enter>E");
    const pc::Picture& first = wait(0);
    EXPECT_EQ(first.at(6, 11).ch, 0xDA);
    EXPECT_EQ(first.at(6, 11).attr, frame_attr);
    EXPECT_NE(first.row_text(6).find(" Notes Menu "), std::string::npos);
    EXPECT_EQ(first.text_at(7, 12, 27), " Add  Next  Previous  Exit ");
    EXPECT_EQ(first.text_at(9, 17, 10), "First Name");
    EXPECT_EQ(first.text_at(9, 31, 9), "Last Name");
    EXPECT_EQ(first.text_at(9, 52, 9), "Note Date");
    EXPECT_EQ(first.text_at(13, 13, 1), "[");
    EXPECT_EQ(first.text_at(13, 64, 1), "]");
    EXPECT_EQ(first.cursor, pc::CursorShape::Hidden);
    const char* const expected[] = {" Add ",  " Next ",     " Previous ", " Exit ",     " Add ",
                                    " Exit ", " Previous ", " Exit ",     " Previous ", " Next "};
    ASSERT_EQ(waits(), 11U);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(highlighted(wait(k)), expected[k]) << "wait " << k;
    // Enter on the highlighted Next stepped on: there is no note.
    for (std::size_t k = 0; k < 11; ++k)
        EXPECT_EQ(message(wait(k)), k == 0 || k == 10 ? kNoMore : std::string(33, ' ')) << k;
    EXPECT_EQ(highlighted(wait(10)), " Next ");
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(shown().cursor, pc::CursorShape::Hidden);
}

// Without notes the window opens with "No more records in that direction" and no note, and
// Next and Previous change nothing, also right after a document that has notes.
TEST_F(Notes, ADocumentWithoutNotes) {
    const std::int32_t other = add_head("OTHER");
    add_note(other, user_seq, 1, 2, "a note of another document");
    run("NP<Enter>E");
    for (std::size_t k = 0; k < waits(); ++k) {
        EXPECT_EQ(message(wait(k)), kNoMore) << k;
        EXPECT_EQ(note(wait(k)), std::string(50, ' ')) << k;
    }
    EXPECT_EQ(note_seq, 0);
}

// Three notes: the newest shows; Previous steps back to the oldest and then says there is no
// more, the oldest still shown; Next goes forward again; lower-case letters act like capitals
// and Enter repeats the item the bar shows; a note whose author has no users_def row shows blank
// names, not the names of the note before it.
TEST_F(Notes, SteppingThroughNotes) {
    const std::int32_t ann = add_user("ANN", "SMITH");
    const std::int32_t seq = add_head();
    add_note(seq, ann, 1, 2, "oldest");
    add_note(seq, 99, 3, 4, "newest, by somebody gone");
    add_note(seq, ann, 2, 3, "middle");
    has_notes = 1;
    run("P<Enter>pNn<Enter>e");
    struct Seen {
        const char* note;
        const char* message;
    };
    const Seen seen[] = {
        {"||03/04/93|newest, by somebody gone", ""},
        {"ANN|SMITH|02/03/93|middle", ""},
        {"ANN|SMITH|01/02/93|oldest", ""},
        {"ANN|SMITH|01/02/93|oldest", kNoMore},
        {"ANN|SMITH|02/03/93|middle", ""},
        {"||03/04/93|newest, by somebody gone", ""},
        {"||03/04/93|newest, by somebody gone", kNoMore},
    };
    ASSERT_EQ(waits(), 7U);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown_note(wait(k)), seen[k].note);
        EXPECT_EQ(message(wait(k)), Sprintf("%-33s", seen[k].message));
    }
    EXPECT_EQ(highlighted(wait(3)), " Previous ");
    EXPECT_EQ(highlighted(wait(6)), " Next ");
    EXPECT_EQ(note_seq, seq);
}

// The first note of a document: the head row and the note row, the signed-in user as author
// with today's date, "Note was added to document"; afterwards Next shows the oldest note and
// Previous has no more; the key line marks the document and the notes printout finds the note.
// A note with quotes, a semicolon and a backslash is stored and shown as typed.
TEST_F(Notes, AddingTheFirstNote) {
    const std::string typed = R"(It's "paid"; see C:\AP\ok -- 1=1)";
    run("A" + typed + "<Enter>NPE");
    const std::string today = rt::FormatDate(rt::CurrentDate(), "mm/dd/yy");
    const pc::Picture& added = wait(waits() - 3);
    EXPECT_EQ(shown_note(added), "DEMO|USER|" + today + "|" + typed);
    EXPECT_EQ(added.text_at(14, 16, 26), "Note was added to document");
    EXPECT_EQ(added.at(14, 16).attr, 0x0F);
    EXPECT_EQ(shown_note(wait(waits() - 2)),
              "DEMO|USER|" + today + "|" + typed);   // Next: the oldest
    EXPECT_EQ(message(wait(waits() - 1)), kNoMore);  // Previous: none
    EXPECT_EQ(has_notes, 1);
    EXPECT_EQ(count("select count(*) from note_head"), 1);
    EXPECT_EQ(count("select count(*) from note_tail"), 1);
    sql::Char<50> stored;
    std::int32_t author = 0;
    sql::Date on;
    ASSERT_EQ(sql::select_into("select note, user_id, note_date from note_tail where note_seq = ?",
                               {sql::Value(note_seq)}, {stored, author, on}),
              0);
    EXPECT_EQ(stored.clipped(), typed);
    EXPECT_EQ(author, user_seq);
    EXPECT_EQ(on, rt::CurrentDate());

    ShowKeyLine();
    EXPECT_EQ(shown().at(24, 43).ch, 14);  // the note mark after "F5=Note"

    to_file = 1;
    out_device = "NOTES";
    PrintNotes();
    EXPECT_NE(file("NOTES").find(typed), std::string::npos);

    // A second note goes to the same head; a note of 50 characters fills the field, and the
    // field takes no more.
    const std::string full(50, 'x');
    run("A" + full + "y<Enter>E");
    EXPECT_EQ(note(wait(waits() - 1)), full);
    EXPECT_EQ(count("select count(*) from note_head"), 1);
    EXPECT_EQ(count("select count(*) from note_tail"), 2);
}

// A note typed with blanks after its text (they stay in the field while they lie before the
// cursor) is stored without them.
TEST_F(Notes, TrailingBlanksAreNotStored) {
    run("Apaid on time   <Enter>E");
    std::int32_t length = 0;
    ASSERT_EQ(sql::select_into("select length(note) from note_tail", {}, {length}), 0)
        << sql::sqlca.engine_message;
    EXPECT_EQ(length, 12);
}

// Stepping through other users' notes and then adding one: the new note shows the signed-in
// user, not the author of the note shown before.
TEST_F(Notes, ANewNoteIsTheSignedInUsers) {
    const std::int32_t bob = add_user("BOB", "JONES");
    const std::int32_t seq = add_head();
    add_note(seq, bob, 1, 2, "bob's");
    has_notes = 1;
    run("Amine<Enter>E");
    EXPECT_EQ(shown_note(wait(0)), "BOB|JONES|01/02/93|bob's");
    EXPECT_EQ(shown_note(wait(waits() - 1)).substr(0, 10), "DEMO|USER|");
    std::int32_t author = 0;
    sql::select_into("select user_id from note_tail where note = \"mine\"", {}, {author});
    EXPECT_EQ(author, user_seq);
}

// Esc in the field, or a note of blanks only: "No Notes were added to document", the field
// blanked, nothing stored.
TEST_F(Notes, NothingTyped) {
    for (const char* script : {"Aabc<Esc>E", "A    <Enter>E", "A<Enter>E"}) {
        SCOPED_TRACE(script);
        run(script);
        const pc::Picture& after = wait(waits() - 1);
        EXPECT_EQ(after.text_at(14, 14, 31), kNotAdded);
        EXPECT_EQ(note(after), std::string(50, ' '));
        EXPECT_EQ(count("select count(*) from note_head"), 0);
        EXPECT_EQ(count("select count(*) from note_tail"), 0);
        EXPECT_EQ(has_notes, 0);
    }
}

// A note row that cannot be stored takes its new head row with it: nothing is left, the
// document still has no notes, the typed note stays in the field, and the next try makes the
// head again.
TEST_F(Notes, AFailedNoteRowLeavesNoHead) {
    ASSERT_EQ(sql::execute("drop table note_tail"), 0);
    run("Alost<Enter>E");
    const pc::Picture& after = wait(waits() - 1);
    EXPECT_EQ(after.text_at(14, 14, 31), kNotAdded);
    EXPECT_EQ(note(after).substr(0, 4), "lost");
    EXPECT_EQ(count("select count(*) from note_head"), 0);
    EXPECT_EQ(has_notes, 0);
    EXPECT_EQ(note_seq, 0);

    ASSERT_EQ(sql::execute("create table note_tail ( note_seq integer , user_id integer , "
                           "note_date date , note char(50) )"),
              0);
    run("Afound<Enter>E");
    EXPECT_EQ(count("select count(*) from note_head"), 1);
    EXPECT_EQ(count("select count(*) from note_tail"), 1);
    EXPECT_EQ(has_notes, 1);
}

// A database that another workstation holds for longer than the client waits: the note is not
// stored, and the window says so.
TEST_F(Notes, ALockedDatabaseStoresNothing) {
    const std::string db = (dir / "quorvane.db").string();
    sql::disconnect();  // a connection must not cross a fork
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The other workstation: takes the write lock and keeps it for four seconds.
        ::close(ready[0]);
        if (sql::connect(db) != 0 || sql::execute("begin work") != 0) _exit(1);
        if (::write(ready[1], "x", 1) != 1) _exit(2);
        ::sleep(4);
        sql::execute("rollback work");
        sql::disconnect();
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(sql::connect(db), 0);
    run("Awaiting<Enter>E");
    const pc::Picture& after = wait(waits() - 1);
    EXPECT_EQ(after.text_at(14, 14, 31), kNotAdded);
    int status = -1;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(count("select count(*) from note_head"), 0);
    EXPECT_EQ(count("select count(*) from note_tail"), 0);
    EXPECT_EQ(has_notes, 0);
}

// Six workstations add the document's first note at the same moment: one head row, and every
// note on it.
TEST_F(Notes, ConcurrentFirstNotesShareOneHead) {
    constexpr int kWorkstations = 6;
    const std::string db = (dir / "quorvane.db").string();
    sql::disconnect();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWorkstations; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            if (sql::connect(db) != 0) _exit(10);
            char c = 0;
            if (::read(go[0], &c, 1) != 0) _exit(11);  // the parent closes the pipe: all start
            press("Anote of workstation " + std::to_string(w) + "<Enter>E");
            NotesMenu();
            sql::disconnect();
            _exit(has_notes == 1 && note_seq > 0 ? 0 : 12);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "workstation status " << status;
    }
    ASSERT_EQ(sql::connect(db), 0);
    EXPECT_EQ(count("select count(*) from note_head"), 1);
    EXPECT_EQ(count("select count(*) from note_tail"), kWorkstations);
    EXPECT_EQ(count("select count(*) from note_tail, note_head where note_tail.note_seq = "
                    "note_head.note_seq"),
              kWorkstations);
    EXPECT_EQ(count("select count(distinct note) from note_tail"), kWorkstations);
}

// On the 43-row display the window switches to the 25-row one, stands at (13, 8) there, and
// switches back when it closes.
TEST_F(Notes, SwitchesALargeDisplay) {
    config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
    boot_with_keyboard();
    ASSERT_NO_FATAL_FAILURE(start_view());
    alt_mode = 0x54, alt_rows = 43, alt_cols = 132;
    SwitchDisplay();
    run("E");
    EXPECT_EQ(wait(0).rows, 25);
    EXPECT_EQ(wait(0).at(6, 11).ch, 0xDA);
    EXPECT_EQ(screen_state.screen_rows, 43);
    EXPECT_EQ(std_active, 0);
}

}  // namespace
