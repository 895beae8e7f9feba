// The client against a real database file: connections, the dialect as the engine runs it, CHAR
// and NULL handling, dates, temporary tables, SERIAL, cursors, errors, the catalogue, hostile
// criteria, several workstations at once, and the file as other SQLite tools read it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sql/fault_vfs.h"
#include "platform/sql/sql.h"

namespace sql {
namespace {

namespace fs = std::filesystem;

// A fresh database in a directory of its own, with a few small tables.
class DbTest : public ::testing::Test {
protected:
    // Each test gets a directory from mkdtemp, so the database, its log files and whatever else
    // the test puts beside it go away together. create_database leaves the new database connected:
    // the tables are created straight after it, with no connect between. An ASSERT that fails here
    // keeps the test body from running.
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qv_sql_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The tests that connect by the bare name "quorvane" expect to reach this file, so the
        // lookup adds the ".db" itself.
        file_ = dir_ / "quorvane.db";
        // The environment belongs to the process, not to the test. Setting the form here gives
        // each test the same date order, even after one that stopped while another form was set.
        setenv("DBDATE", "MDY4/", 1);
        ASSERT_EQ(create_database(file_), 0) << sqlca.engine_message;
        // The SERIAL column comes first, so an insert without a column list has to begin with a
        // value for id, usually 0. There are six columns in all, which the inserts of whole rows
        // rely on.
        run("create table items ( id serial , name char ( 6 ) , qty smallint , total integer ,"
            " due date , price decimal ( 16 ) )");
        // The tests on refusals lean on this table: the NOT NULL column turns a blank CHAR away,
        // and the unique index over both columns turns away a second row with the same pair.
        run("create table app ( application char(12) not null, seq_number smallint )");
        run("create unique index app_key on app ( application , seq_number )");
    }
    // The connection is closed before its files are removed. The error_code form of remove_all
    // keeps a failed clean-up from throwing out of TearDown.
    void TearDown() override {
        disconnect();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A failing ASSERT in here leaves only this helper, not the test that called it: the failure
    // is recorded and the test goes on. Where a test must stop, it calls execute in an ASSERT of
    // its own.
    static void run(std::string_view text, const Inputs& inputs = {}) {
        ASSERT_EQ(execute(text, inputs), 0) << text << ": " << sqlca.engine_message;
    }
    // Serves for a query that gives one integer, so also for max and sum. The result starts at -1,
    // so that a select that failed cannot pass for a count of zero.
    static std::int32_t count(std::string_view text, const Inputs& inputs = {}) {
        std::int32_t n = -1;
        EXPECT_EQ(select_into(text, inputs, {n}), 0) << text << ": " << sqlca.engine_message;
        return n;
    }

    fs::path dir_;
    fs::path file_;
};

// ---------------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, FindsTheDatabaseByNameAlongDbpath) {
    // SetUp left the database connected. The lookups below have to begin without a connection.
    disconnect();
    const fs::path home = fs::current_path();
    // The current directory is searched as well as DBPATH. From the root directory, which does not
    // hold the file, a hit can come from DBPATH alone.
    fs::current_path("/");
    // The list holds a directory that does not exist, then an empty entry, then the right
    // directory. The search has to get past the first two to find the file.
    setenv("DBPATH", ("/nonexistent::" + dir_.string()).c_str(), 1);
    EXPECT_EQ(find_database("quorvane"), dir_ / "quorvane.db");
    EXPECT_EQ(connect("quorvane"), 0);
    EXPECT_TRUE(connected());
    // Closing and opening can also be written as statements: they go through execute like other
    // SQL and change the same state that connected() reports.
    EXPECT_EQ(execute("close database"), 0);
    EXPECT_FALSE(connected());
    EXPECT_EQ(execute("database quorvane"), 0);
    EXPECT_TRUE(connected());
    // A connect that fails does not fall back on the database that was open before: the old
    // connection is gone as well. The statements that follow therefore each give kNoDatabase,
    // whichever kind they are.
    EXPECT_EQ(connect("elsewhere"), err::kDatabaseNotFound);
    EXPECT_FALSE(connected());
    EXPECT_EQ(execute("select * from items"), err::kNoDatabase);
    EXPECT_EQ(execute("update items set qty = 1 where id = 1"), err::kNoDatabase);
    EXPECT_EQ(execute("delete from items"), err::kNoDatabase);
    EXPECT_EQ(execute("insert into items ( qty ) values ( 1 )"), err::kNoDatabase);
    EXPECT_EQ(select_into("select count(*) from items", {}, {}), err::kNoDatabase);
    // With DBPATH unset and the root as current directory, neither place holds the file. Moving
    // into dir_ then makes the same name work again.
    unsetenv("DBPATH");
    EXPECT_EQ(connect("quorvane"), err::kDatabaseNotFound);
    fs::current_path(dir_);
    EXPECT_EQ(connect("quorvane"), 0);  // the current directory first
    // The old working directory is restored before TearDown removes dir_. Otherwise the process
    // would stand in a deleted directory, and later tests that use the current path would fail.
    fs::current_path(home);
    EXPECT_EQ(connect((dir_ / "quorvane.db").string()), 0);  // a path
    EXPECT_FALSE(find_database("../quorvane").has_value());
}

// The codes tell the cases apart: a file that SQLite cannot read as a database gives kIo, a sound
// SQLite file without the catalogue counts as not found, and creating over an existing file gives
// kCannotCreate. A refused file leaves no connection behind.
TEST_F(DbTest, RefusesFilesThatAreNoDatabase) {
    disconnect();
    const fs::path junk = dir_ / "junk.db";
    {
        FILE* f = std::fopen(junk.c_str(), "w");
        std::fputs("this is no database, just a text file that is long enough to matter\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(connect(junk.string()), err::kIo);
    EXPECT_FALSE(connected());
    // A plain SQLite file without the catalogue is not one of ours.
    sqlite3* raw = nullptr;
    const fs::path plain = dir_ / "plain.db";
    ASSERT_EQ(sqlite3_open(plain.c_str(), &raw), SQLITE_OK);
    // SQLite writes nothing to a new file until something is stored. The table gives the file a
    // real header, so that it is refused for the absent catalogue and not for being empty.
    sqlite3_exec(raw, "create table t(a)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(connect(plain.string()), err::kDatabaseNotFound);
    EXPECT_EQ(create_database(file_), err::kCannotCreate);  // an existing file is left alone
    EXPECT_EQ(connect(file_.string()), 0);
    // The table of SetUp is still listed once, so the refused create_database did not start the
    // file afresh.
    EXPECT_EQ(count("select count(*) from systables where tabname = \"items\""), 1);
}

// Settings of the engine's memory that are no number in range count as unset: the database
// opens and answers as always.
TEST_F(DbTest, OddEngineSettingsAreTakenAsUnset) {
    run(R"(insert into items ( name ) values ( "a" ))");
    // The values run from empty text and letters through a negative number, a number with a letter
    // behind it and one with too many digits to a plain 0 and 64. All of them have to lead to the
    // same answers.
    for (const char* value : {"", "abc", "-5", "12x", "99999999999999999999999", "0", "64"}) {
        SCOPED_TRACE(value);
        setenv("QV_SQL_CACHE_KB", value, 1);
        setenv("QV_SQL_MAP_MB", value, 1);
        // Each turn connects anew without a disconnect before it. This also drops the temporary
        // table of the turn before; on the same connection the second "into temp t" would give
        // kTableExists.
        ASSERT_EQ(connect(file_.string()), 0) << sqlca.engine_message;
        EXPECT_EQ(count("select count(*) from items"), 1);
        run("select * from items into temp t");
        EXPECT_EQ(count("select count(*) from t"), 1);
    }
    unsetenv("QV_SQL_CACHE_KB");
    unsetenv("QV_SQL_MAP_MB");
}

// The shared journal needs its shared-memory file beside the database. In a directory that the
// user may not write, a database that no workstation has open cannot be read: the refusal names
// the directory, not a change that was never made. Once a workstation that may write it has it
// open, the files are there and the database is read; only a change is refused, as read-only.
TEST_F(DbTest, ADirectoryThatMayNotBeWritten) {
    // When the last connection to a database in WAL mode closes, SQLite removes the -wal and -shm
    // files. The first half of the test needs that state: nobody has the database open and the
    // files are not there.
    disconnect();
    // mkdtemp makes a directory that its owner alone may enter, so others first need read and
    // search rights to reach the file at all. The database file itself is made writable for
    // everybody, which leaves the directory as the only possible ground for a refusal.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file_, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                              fs::perms::others_exec));
    // The owner loses the right as well. When the tests do not run as root, the child below keeps
    // the same user, and it too must find the directory closed to writing.
    const auto read_only_directory = [&] {
        fs::permissions(dir_,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    };
    // Only the owner gets the right back. That is enough for this process to write and for
    // TearDown to remove the files.
    const auto writable_directory = [&] {
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
    };
    // Runs `body` in a workstation of its own as a user who may not write the directory (a
    // user other than root, for whom permissions do not count); its result is the exit status.
    const auto as_other_user = [&](auto body) {
        // The child leaves with _exit on each path. A return would carry on with the test, and a
        // plain exit would run the exit handlers inherited from the parent a second time.
        const pid_t child = fork();
        if (child == 0) {
            // The group is changed first, because a process that has given up root may no longer
            // change it. 77 says that the change of user failed, and the test is then skipped. A
            // process that is not root keeps its user.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
            _exit(body());
        }
        // 99 stands for a child that did not exit by itself. The start value -1 leads there too:
        // its low seven bits are all set, so WIFEXITED is false, and a failed fork or waitpid is
        // not taken for success.
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    };

    read_only_directory();
    // The number returned tells which check failed: 1 for the code or the connection, 2 for a
    // message without the directory, 3 for a message that does not name the -shm file.
    const int refused = as_other_user([&] {
        if (connect(file_.string()) != err::kDatabaseNotFound || connected()) return 1;
        if (sqlca.sqlerrm.find(dir_.string()) == std::string::npos) return 2;
        if (sqlca.sqlerrm.find("quorvane.db-shm") == std::string::npos) return 3;
        return 0;
    });
    // The right is given back before the result is looked at, since GTEST_SKIP leaves the test at
    // once and TearDown must still be able to remove the files.
    writable_directory();
    if (refused == 77) GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(refused, 0);

    ASSERT_EQ(connect(file_.string()), 0);  // this workstation has it open
    // The insert puts a first change into the log, so that both side files exist before their
    // permissions are set. It also gives the other workstation a row to count.
    run(R"(insert into items ( name ) values ( "a" ))");
    // Both side files are set to read-only for everybody, whatever rights they were created with.
    // This process already has them open, and permissions are checked at opening, so its own
    // connection goes on working.
    for (const char* suffix : {"-wal", "-shm"})
        fs::permissions(file_.string() + suffix,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    read_only_directory();
    // The numbers again name the step: 1 the connection, 2 the read, 3 the change. The insert must
    // give kReadOnly and not the code of the first half, because here the database did open.
    const int read = as_other_user([&] {
        if (connect(file_.string()) != 0) return 1;
        std::int32_t n = 0;
        if (select_into("select count(*) from items", {}, {n}) != 0 || n != 1) return 2;
        if (execute(R"(insert into items ( name ) values ( "b" ))") != err::kReadOnly) return 3;
        return 0;
    });
    writable_directory();
    EXPECT_EQ(read, 0);
}

// ---------------------------------------------------------------------------------------------
// CHAR, NULL sentinels, DECIMAL
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, CharIsPaddedAndComparedWithoutTrailingBlanks) {
    // The column is CHAR(6). The three rows end up as "abc", as "toolon", which is the text cut to
    // six characters, and as NULL for the blanks.
    run("insert into items ( name ) values ( ? )", {Char<10>("abc")});
    run(R"(insert into items ( name ) values ( "toolongvalue" ))");
    run("insert into items ( name ) values ( ? )", {Char<4>("    ")});
    struct Case {
        const char* where;
        Inputs inputs;
        std::int32_t rows;
    };
    // The counts follow from those three rows. For name > "abc" only "toolon" qualifies, since a
    // comparison with NULL is never true. The pattern "abc" without a star still finds its row, so
    // the padding is no part of the value that MATCHES sees.
    const Case cases[] = {
        {R"(name = "abc")", {}, 1},
        {R"(name = "abc      ")", {}, 1},
        {"name = ?", {Char<12>("abc")}, 1},
        {R"(name = "toolon")", {}, 1},  // cut to the width on the way in
        {"name is null", {}, 1},        // all blanks is NULL
        {R"(name > "abc")", {}, 1},
        {R"(name matches "ab*")", {}, 1},
        {R"(name matches "abc")", {}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count("select count(*) from items where " + std::string(c.where), c.inputs),
                  c.rows)
            << c.where;
    // One column is read into two widths. The result takes the width of the host variable: "abc"
    // is filled up with blanks to six in the first, and in the second just the three letters fit.
    Char<6> name;
    Char<3> narrow;
    EXPECT_EQ(select_into(R"(select name, name from items where name = "abc")", {}, {name, narrow}),
              0);
    EXPECT_STREQ(name.c_str(), "abc   ");
    EXPECT_STREQ(narrow.c_str(), "abc");
    // A plain Value brings no width of its own. It takes type and width from the column, here CHAR
    // and 6, and the text comes padded to that width.
    Value whole;
    EXPECT_EQ(select_into(R"(select name from items where name = "abc")", {}, {whole}), 0);
    EXPECT_EQ(whole.type, Type::Char);
    EXPECT_EQ(whole.width, 6);
    EXPECT_EQ(whole.text, "abc   ");
}

TEST_F(DbTest, NullSentinelsCrossAsNull) {
    // In the host variables NULL is a value of the type itself: a reserved number for the
    // integers, the default-constructed object for Date and Decimal. The "is null" query checks
    // that they reach the table as NULL and are not stored as ordinary numbers.
    run("insert into items ( name , qty , total , due , price ) values ( ? , ? , ? , ? , ? )",
        {Char<6>("n"), kNullSmallInt, kNullInteger, Date{}, Decimal()});
    EXPECT_EQ(count("select count(*) from items where qty is null and total is null and due is null"
                    " and price is null"),
              1);
    // The variables start with ordinary values, so the sentinels found afterwards can only have
    // come from the select.
    std::int16_t qty = 5;
    std::int32_t total = 5;
    Date due = Date::from_ymd(2000, 1, 1);
    Decimal price = *Decimal::parse("1");
    EXPECT_EQ(
        select_into("select qty , total , due , price from items", {}, {qty, total, due, price}),
        0);
    EXPECT_EQ(qty, kNullSmallInt);
    EXPECT_EQ(total, kNullInteger);
    EXPECT_TRUE(due.is_null());
    EXPECT_TRUE(price.is_null());
}

TEST_F(DbTest, DecimalKeepsItsDigits) {
    // The last amount has sixteen digits and lies above 2 to the power of 53, about 9.007e15. As a
    // double it would turn into 10000000000000000, so a detour through floating point would show
    // here.
    const char* amounts[] = {"12.50", "0.1", "123456789012.34", "-0.07", "9999999999999999"};
    for (const char* a : amounts)
        run("insert into items ( price ) values ( ? )", {*Decimal::parse(a)});
    // Each amount is both the search key and the result. It has to be equal inside the engine to
    // find its row, and equal again after the way back.
    for (const char* a : amounts) {
        Decimal price;
        ASSERT_EQ(
            select_into("select price from items where price = ?", {*Decimal::parse(a)}, {price}),
            0)
            << a;
        // The numbers are compared, not their texts, because 12.50 and 12.5 are the same amount.
        EXPECT_EQ(Decimal::compare(price, *Decimal::parse(a)), std::strong_ordering::equal)
            << a << " came back as " << price.to_string();
    }
    EXPECT_EQ(count(R"(select count(*) from items where price = "12.5")"), 1);
    // Only 12.50 and 0.1 lie between 0 and 13. Compared as texts, "123456789012.34" would fall
    // between "0" and "13" too and the count would be 3, so the quoted bounds have to be taken as
    // numbers.
    EXPECT_EQ(count(R"(select count(*) from items where price between "0" and "13")"), 2);
}

TEST_F(DbTest, NarrowHostVariablesReportTheError) {
    // 40000 does not fit into 16 bits, whose largest value is 32767. The select gives a code
    // instead of a cut number, and the variable keeps its 3.
    run("insert into items ( total ) values ( 40000 )");
    std::int16_t qty = 3;
    EXPECT_EQ(select_into("select total from items", {}, {qty}), err::kSmallIntTooLarge);
    EXPECT_EQ(qty, 3);
    // Two variables for one column are refused, and so is a placeholder without an input. Both
    // give the same code.
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(select_into("select total from items", {}, {a, b}), err::kHostVariables);
    EXPECT_EQ(execute("insert into items ( total ) values ( ? )", {}), err::kHostVariables);
}

// ---------------------------------------------------------------------------------------------
// Dates in the DBDATE form
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, DateTextsFollowDbdate) {
    struct Case {
        const char* dbdate;
        const char* text;   // 2 January 1993 in that form
        const char* later;  // 3 March 1993
    };
    // The forms differ in the order of the parts, in the digits of the year, which follow the Y,
    // and in the separator at the end, where 0 means none. All of the texts stand for the same two
    // days.
    const Case cases[] = {
        {"MDY4/", "01/02/1993", "03/03/1993"},
        {"DMY2-", "02-01-93", "03-03-93"},
        {"Y4MD.", "1993.01.02", "1993.03.03"},
        {"MDY40", "01021993", "03031993"},
    };
    for (const Case& c : cases) {
        setenv("DBDATE", c.dbdate, 1);
        // The rows of the form before are removed, as the counts below are those of exactly two
        // rows.
        run("delete from items");
        // One date goes in as a literal in the statement and the other as a CHAR host variable, so
        // both ways of turning a text into a date are used.
        run("insert into items ( due ) values ( \"" + std::string(c.text) + "\" )");
        run("insert into items ( due ) values ( ? )", {Char<12>(c.later)});
        const std::string text = c.text, later = c.later;
        // The table holds the earlier and the later day. BETWEEN includes both of its ends and
        // gives 2, as does >= the earlier one. Less than the later day, or different from either
        // one, leaves 1.
        const std::pair<std::string, std::int32_t> queries[] = {
            {"due = \"" + text + "\"", 1},
            {"due < \"" + later + "\"", 1},
            {"due >= \"" + text + "\"", 2},
            {"due <> \"" + text + "\"", 1},
            {"due != \"" + later + "\"", 1},
            {"due between \"" + text + "\" and \"" + later + "\"", 2},
            {"due in ( \"" + later + "\" )", 1},
        };
        for (const auto& [where, rows] : queries)
            EXPECT_EQ(count("select count(*) from items where " + where), rows)
                << c.dbdate << ": " << where;
        EXPECT_EQ(count("select count(*) from items where due = ?", {Char<12>(c.text)}), 1)
            << c.dbdate;
        EXPECT_EQ(count("select count(*) from items where due = ?", {Date::from_ymd(1993, 1, 2)}),
                  1)
            << c.dbdate;
        Char<10> shown;
        Date due;
        // An ORDER BY does not make a singleton select take the first of several rows: two rows
        // are an error. min gives one row and so can be read.
        EXPECT_EQ(select_into("select due , due from items order by due", {}, {shown, due}),
                  err::kNotOneRow);
        EXPECT_EQ(select_into("select min ( due ) from items", {}, {due}), 0);
        EXPECT_EQ(due, Date::from_ymd(1993, 1, 2)) << c.dbdate;
        // A date read into a CHAR variable is written in the form now set, so it has to come back
        // as the text that was stored. With the two-digit year it has eight characters, hence
        // clipped() on the ten wide variable.
        EXPECT_EQ(select_into("select due from items where due = ?", {due}, {shown}), 0);
        EXPECT_EQ(shown.clipped(), c.text) << c.dbdate;
    }
    // A text that is no date gives kBadDate, both as a literal and as a host variable. It does not
    // count as a value that merely finds no rows. 31/31/1993 fails because there is no month 31.
    setenv("DBDATE", "MDY4/", 1);
    EXPECT_EQ(execute(R"(select * from items where due = "31/31/1993")"), err::kBadDate);
    EXPECT_EQ(execute("select * from items where due = ?", {Char<10>("nonsense")}), err::kBadDate);
}

// ---------------------------------------------------------------------------------------------
// The dialect as the engine runs it
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, MatchesInTheEngine) {
    for (const char* a : {"INVOICES", "INV2", "CHECKS", "A*B", "AXB"})
        run("insert into app values ( ? , 1 )", {Char<12>(a)});
    struct Case {
        const char* where;
        Inputs inputs;
        std::int32_t rows;
    };
    const Case cases[] = {
        {R"(application matches "INV*")", {}, 2},
        {R"(application not matches "INV*")", {}, 3},
        {R"(application matches "?????")", {}, 0},
        {R"(application matches "INV[0-9]")", {}, 1},
        {R"(application matches "[^I]*")", {}, 3},
        {R"(application matches "A\*B")", {}, 1},
        {R"(application matches "A?B")", {}, 2},
        {R"(application matches "**")", {}, 5},
        {R"(application not matches "*")", {}, 0},
        {R"(application matches "*" or seq_number is null)", {}, 5},
        // The user check: the application code is the pattern, an input value with its blanks.
        {"application matches ?", {Char<12>("INVOICES")}, 1},
        {"application matches ?", {Char<12>("*S")}, 2},
        {"? matches application", {Char<12>("INV2")}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count("select count(*) from app where " + std::string(c.where), c.inputs), c.rows)
            << c.where;
}

TEST_F(DbTest, JoinsOrderAndCount) {
    run("create table note ( user_seq integer , note char(10) )");
    // The rows get the ids 1, 2 and 3 in this order, so b, a, c by id is not the order by name.
    // The notes belong to the ids 1 and 3, which makes the join give b and c.
    run(R"(insert into items ( name , qty ) values ( "b" , 2 ))");
    run(R"(insert into items ( name , qty ) values ( "a" , 1 ))");
    run(R"(insert into items ( name , qty ) values ( "c" , 3 ))");
    run(R"(insert into note values ( 1 , "one" ))");
    run(R"(insert into note values ( 3 , "three" ))");
    struct Case {
        const char* text;
        const char* names;  // the first column of every row, joined
    };
    const Case cases[] = {
        {"select name from items order by name", "abc"},
        {"select name from items order by name desc", "cba"},
        {"select name , qty from items order by 2 desc", "cba"},
        {"select items . name from items , note where items . id = note . user_seq order by 1",
         "bc"},
        {"select i.name from items i, note n where i.id = n.user_seq and n.note = \"three\"", "c"},
        {" select count ( * ) from items where items . qty > ?", "2"},
    };
    for (const Case& c : cases) {
        Cursor cursor("c");
        ASSERT_EQ(cursor.declare(c.text), 0) << c.text << ": " << sqlca.engine_message;
        // The number of inputs has to agree with the placeholders, so only the text with a
        // question mark gets one. With the value 1 it counts the rows with qty 2 and 3, and the
        // count arrives in a CHAR variable as "2".
        ASSERT_EQ(cursor.open(std::string_view(c.text).find('?') != std::string_view::npos
                                  ? Inputs{std::int16_t{1}}
                                  : Inputs{}),
                  0);
        std::string names;
        Char<6> name;
        while (cursor.fetch_next({name}) == 0) names += name.clipped();
        // The loop ends on any code other than 0. This check tells the end of the rows from an
        // error on the way.
        EXPECT_EQ(sqlca.sqlcode, kNotFound);
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(cursor.close(), 0);
    }
}

// The query of the hit list, its temporary table and the lists read from it.
TEST_F(DbTest, SelectIntoTemp) {
    run("create table invoice ( doc_key char(12), app_seq smallint, number char(10), inv_date date,"
        " od_label char(11), total_pages smallint )");
    // An even i gives app_seq 12, so half of the 300 rows belong to it. The numbers run from N1001
    // to N1300 and all begin with N1, so the query below takes 150 rows. The day is 1 + i % 28 and
    // so stays within 1 to 28.
    for (int i = 1; i <= 300; ++i)
        run("insert into invoice values ( \"k\" , ? , ? , ? , ? , 2 )",
            {std::int16_t(i % 2 == 0 ? 12 : 13), Char<10>('N' + std::to_string(1000 + i)),
             Date::from_ymd(1993, 1, 1 + i % 28), Char<11>(i % 3 == 0 ? "DISK_A" : "DISK_B")});
    // The text keeps its uneven blanks, its upper-case AND and the mix of plain and qualified
    // column names. The statement has to be understood as it stands.
    Prepared query;
    ASSERT_EQ(
        query.prepare(
            R"(select * from invoice where  number matches "N1*" AND invoice.app_seq =     12 into temp tmptab)"),
        0)
        << sqlca.engine_message;
    ASSERT_EQ(query.execute(), 0) << sqlca.engine_message;
    // After a select into a temporary table, sqlerrd[2] holds the number of rows copied.
    EXPECT_EQ(sqlca.sqlerrd[2], 150);
    EXPECT_EQ(count("select count(*) from tmptab"), 150);
    // The copy keeps the column types: a date text compares as a date, a CHAR is padded.
    EXPECT_EQ(
        count(R"(select count(*) from tmptab where inv_date = "01/03/1993")"),
        count(R"(select count(*) from invoice where app_seq = 12 and inv_date = "01/03/1993")"));
    Cursor dcurs("dcurs");
    ASSERT_EQ(dcurs.declare("select number , inv_date , total_pages from tmptab order by number"),
              0);
    ASSERT_EQ(dcurs.open(), 0);
    Char<10> number;
    Date date;
    std::int16_t pages = 0;
    // The smallest even i is 2, so the first row in the order is N1002, padded to the ten
    // characters of the column.
    ASSERT_EQ(dcurs.fetch_next({number, date, pages}), 0);
    EXPECT_STREQ(number.c_str(), "N1002     ");
    EXPECT_EQ(pages, 2);
    dcurs.close();
    EXPECT_EQ(execute("select * from invoice into temp tmptab"), err::kTableExists);
    EXPECT_EQ(execute(" drop table tmptab"), 0);
    EXPECT_EQ(execute(" drop table tmptab"), err::kTableNotFound);
    // A prepared statement can run again after the table it made was dropped. It needs no new
    // prepare, only a free table name.
    EXPECT_EQ(query.execute(), 0);  // the next query creates it again
    // Disconnecting drops it.
    disconnect();
    // The temporary table belonged to the connection and is not there on the new one, while the
    // 300 rows of the permanent table are.
    ASSERT_EQ(connect(file_.string()), 0);
    EXPECT_EQ(execute("select * from tmptab"), err::kTableNotFound);
    EXPECT_EQ(count("select count(*) from invoice"), 300);
}

// A cursor declared for at most n rows gives the first n rows of the same cursor without the
// limit, in the same order (rows that agree in the order keep theirs), then 100.
// A temporary table of a query that was dropped is gone for every statement, whatever the
// next table of its name holds: the same columns, others, one made by CREATE TEMP TABLE, or
// one whose work is rolled back.
TEST_F(DbTest, ADroppedQueryTableIsGoneForEveryStatement) {
    run(R"(insert into items ( name , qty ) values ( "a" , 1 ))");
    run(R"(insert into items ( name , qty ) values ( "b" , 2 ))");
    struct Step {
        const char* text;
        std::int32_t code;
        std::int32_t rows;  // of "select count(*) from t" afterwards; -1: t is not there
    };
    const Step steps[] = {
        {"select * from items into temp t", 0, 2},
        {"drop table t", 0, -1},
        {"select * from t", err::kTableNotFound, -1},
        {"select name from items , t where items . id = t . id", err::kTableNotFound, -1},
        {"insert into t ( name ) values ( \"x\" )", err::kTableNotFound, -1},
        {"update t set qty = 1", err::kTableNotFound, -1},
        {"delete from t", err::kTableNotFound, -1},
        {"drop table t", err::kTableNotFound, -1},
        {"select * from items where qty = 2 into temp t", 0, 1},
        {"drop table t", 0, -1},
        {"select name from items into temp t", 0, 2},  // other columns
        {"select count(*) from t where qty = 1", err::kColumnNotFound, 2},
        {"drop table t", 0, -1},
        {"create temp table t ( n smallint )", 0, 0},
        {"insert into t values ( 5 )", 0, 1},
        {"drop table t", 0, -1},
        {"select * from items into temp t", 0, 2},
        {"drop table t", 0, -1},
        {"begin work", 0, -1},
        {"select * from items into temp t", 0, 2},
        {"drop table t", 0, -1},
        {"rollback work", 0, -1},
        {"select * from items where qty = 1 into temp t", 0, 1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(execute(step.text), step.code) << step.text << ": " << sqlca.engine_message;
        std::int32_t n = -1;
        const std::int32_t code = select_into("select count(*) from t", {}, {n});
        if (step.rows < 0) {
            EXPECT_EQ(code, err::kTableNotFound) << step.text;
        } else {
            EXPECT_EQ(code, 0) << step.text << ": " << sqlca.engine_message;
            EXPECT_EQ(n, step.rows) << step.text;
        }
    }
}

// A large table of a query goes whole when it is dropped; the statements around it work on,
// inside a work and outside, and the next query of the name fills a table of its own.
TEST_F(DbTest, ALargeQueryTableGoesWholeWhenDropped) {
    run("create table big ( n integer , t char ( 20 ) )");
    run(R"(insert into big values ( 1 , "row" ))");
    for (int k = 0; k < 15; ++k) run("insert into big select n + 1 , t from big");  // 32768 rows
    Cursor other("other");
    ASSERT_EQ(other.declare("select count(*) from big where n > ?"), 0);
    const auto others = [&] {
        std::int32_t n = -1;
        EXPECT_EQ(other.open({std::int32_t{10}}), 0) << sqlca.engine_message;
        EXPECT_EQ(other.fetch_next({n}), 0) << sqlca.engine_message;
        other.close();
        return n;
    };
    const std::int32_t beyond_ten = others();
    for (const char* work : {"", "begin work"}) {
        SCOPED_TRACE(work);
        if (*work != '\0') run(work);
        run("select * from big into temp tmptab");
        EXPECT_EQ(sqlca.sqlerrd[2], 32768);
        EXPECT_EQ(count("select count(*) from tmptab where n = 16"), 1);
        run("drop table tmptab");
        EXPECT_EQ(execute("select count(*) from tmptab"), err::kTableNotFound);
        EXPECT_EQ(others(), beyond_ten);
        run("select t from big where n = 1 into temp tmptab");
        EXPECT_EQ(count("select count(*) from tmptab"), 1);
        run("drop table tmptab");
        if (*work != '\0') run("commit work");
    }
    run("select * from big into temp tmptab");
    EXPECT_EQ(count("select count(*) from tmptab"), 32768);
}

// A cursor declared for at most n rows gives the first n rows of the same cursor without the
// limit, in the same order (rows that agree in the order keep theirs), then 100.
TEST_F(DbTest, ARowLimitedCursorGivesTheFirstRowsOfTheWholeOrder) {
    run("create table docs ( k char(4) , d date , n integer )");
    // The 700 rows share five letters and three dates, so 140 rows have the same k. With so many
    // ties the order by k alone does not settle which rows come first, and that is what the two
    // cursors have to agree on. n is different in each row.
    for (int i = 0; i < 700; ++i)
        run("insert into docs values ( ? , ? , ? )",
            {Char<4>(std::string(1, static_cast<char>('a' + (i * 7) % 5))),
             Date::from_ymd(1993, 1, 1 + (i * 11) % 3), std::int32_t{i}});
    // Both cursors read this copy, as the lists of the application do with their temporary table.
    run("select * from docs into temp tmptab");
    for (const char* order : {"k", "k desc", "d desc , k", "n desc"}) {
        SCOPED_TRACE(order);
        const std::string text = std::string("select n , k from tmptab order by ") + order;
        // The two cursors are open at the same time over the same table and are read in step, so
        // each needs a position of its own.
        Cursor whole("whole"), first("dcurs");
        ASSERT_EQ(whole.declare(text), 0);
        ASSERT_EQ(first.declare(text, 250), 0);
        ASSERT_EQ(whole.open(), 0);
        ASSERT_EQ(first.open(), 0);
        std::int32_t n = 0, m = 0;
        Char<4> k, l;
        // Since n is unique, equal numbers mean the very same row and not just one with an equal
        // sort key. The last order, by n itself, has no ties at all.
        for (int row = 1; row <= 250; ++row) {
            ASSERT_EQ(whole.fetch_next({n, k}), 0);
            ASSERT_EQ(first.fetch_next({m, l}), 0) << row;
            ASSERT_EQ(m, n) << row;
        }
        EXPECT_EQ(first.fetch_next({m, l}), kNotFound);
        EXPECT_EQ(whole.fetch_next({n, k}), 0);  // the rest stays in the table
    }
}

TEST_F(DbTest, SerialValues) {
    struct Step {
        const char* text;
        std::int32_t assigned;
    };
    // A 0 asks for the next value. After 1 and 2 the explicit 10 lifts the counter, so the next is
    // 11. The explicit 5 is stored as given but leaves the counter at 11, so the row without an id
    // gets 12 and the last one 13. sqlerrd[1] tells the value stored in each case.
    const Step steps[] = {
        {R"(insert into items values ( 0 , "a" , 1 , 1 , "01/01/1993" , 1 ))", 1},
        {R"(insert into items values ( 0 , "b" , 1 , 1 , "01/01/1993" , 1 ))", 2},
        {R"(insert into items values ( 10 , "c" , 1 , 1 , "01/01/1993" , 1 ))",
         10},  // moves the counter up
        {R"(insert into items values ( 0 , "d" , 1 , 1 , "01/01/1993" , 1 ))", 11},
        {R"(insert into items values ( 5 , "e" , 1 , 1 , "01/01/1993" , 1 ))",
         5},                                                   // a lower one does not
        {R"(insert into items ( name ) values ( "f" ))", 12},  // the column left out
        {R"(insert into items values ( 0 , "g" , 1 , 1 , "01/01/1993" , 1 ))", 13},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(execute(s.text), 0) << s.text << sqlca.engine_message;
        EXPECT_EQ(sqlca.sqlerrd[1], s.assigned) << s.text;
    }
    // A zero that comes through a host variable asks for the next value just like a written 0.
    ASSERT_EQ(execute("insert into items ( id , name ) values ( ? , ? )",
                      {std::int32_t{0}, Char<6>("h")}),
              0);
    EXPECT_EQ(sqlca.sqlerrd[1], 14);
    std::int32_t id = 0;
    EXPECT_EQ(select_into(R"(select id from items where name = "h")", {}, {id}), 0);
    EXPECT_EQ(id, 14);
    // A failed insert does not use up a value.
    EXPECT_EQ(execute("insert into items values ( 0 , \"i\" , 1 , 1 , \"bad\" , 1 )"),
              err::kBadDate);
    ASSERT_EQ(execute(R"(insert into items ( name ) values ( "j" ))"), 0);
    EXPECT_EQ(sqlca.sqlerrd[1], 15);
}

// A SERIAL value is never given out twice: not after a rolled-back insert of the program's own
// transaction, nor on the next connection, and a temporary table's counter likewise.
TEST_F(DbTest, SerialValuesSurviveARollback) {
    run(R"(insert into items ( name ) values ( "a" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 1);
    // b and c take 2 and 3 and are then undone. The next insert gets 4, so the counter does not go
    // back with the rows.
    run("begin work");
    run(R"(insert into items ( name ) values ( "b" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 2);
    run(R"(insert into items ( name ) values ( "c" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 3);
    run("rollback work");
    EXPECT_EQ(count("select count(*) from items"), 1);  // the rows are gone, the values too
    run(R"(insert into items ( name ) values ( "d" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 4);
    // Here the undone value 5 is followed by a disconnect. The new connection has to go on with 6,
    // although no row with 5 was ever kept: the highest id in the table would lead to 5 again.
    run("begin work");
    run(R"(insert into items ( name ) values ( "e" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 5);
    run("rollback work");
    disconnect();
    ASSERT_EQ(connect(file_.string()), 0);
    run(R"(insert into items ( name ) values ( "f" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 6);
    // The insert in a committed transaction takes 7, the highest id in the end. The values 2, 3
    // and 5 remain gaps.
    run("begin work");
    run(R"(insert into items ( name ) values ( "g" ))");
    run("commit work");
    EXPECT_EQ(count("select max(id) from items"), 7);

    // The counter of the temporary table starts at 1 for itself, whatever items has reached, and
    // likewise keeps the 1 of the undone row as used.
    run("create temp table t ( n serial , name char(6) )");
    run("begin work");
    run(R"(insert into t ( name ) values ( "x" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 1);
    run("rollback work");
    run(R"(insert into t ( name ) values ( "y" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 2);
}

// The codes of the engine for statements it refuses, in the order given (each step sees what
// the steps before it left); a refused statement stores nothing.
// A work that ends without ROLLBACK WORK (its process killed, its connection closed) undoes
// its rows, yet the SERIAL values it was given stay given: the next insert, on another
// connection, gets a higher one.
TEST_F(DbTest, SerialValuesOfAWorkThatNeverEndedStayGiven) {
    enum class End { Killed, Disconnect, CloseDatabase };
    for (End end : {End::Killed, End::Disconnect, End::CloseDatabase}) {
        run(R"(insert into items ( name ) values ( "a" ))");
        const std::int32_t before = sqlca.sqlerrd[1];
        disconnect();
        int given[2];
        ASSERT_EQ(pipe(given), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (connect(file_.string()) != 0 || execute("begin work") != 0) _exit(1);
            for (int k = 0; k < 2; ++k)
                if (execute(R"(insert into items ( name ) values ( "w" ))") != 0) _exit(2);
            const std::int32_t last = sqlca.sqlerrd[1];
            if (write(given[1], &last, sizeof last) != sizeof last) _exit(3);
            if (end == End::Killed) raise(SIGKILL);
            if (end == End::Disconnect) disconnect();
            if (end == End::CloseDatabase && execute("close database") != 0) _exit(4);
            _exit(0);
        }
        close(given[1]);
        std::int32_t last = 0;
        ASSERT_EQ(read(given[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        close(given[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(last, before + 2);
        ASSERT_EQ(connect(file_.string()), 0);
        EXPECT_EQ(count(R"(select count(*) from items where name = "w")"), 0);  // undone
        run(R"(insert into items ( name ) values ( "b" ))");
        EXPECT_GT(sqlca.sqlerrd[1], last) << static_cast<int>(end);
    }
}

// A table made inside a rolled-back work leaves nothing behind: it can be made again, and its
// values start at 1 again.
TEST_F(DbTest, ARolledBackCreateLeavesNothingBehind) {
    run("begin work");
    run("create table z ( id serial , t char ( 2 ) )");
    run(R"(insert into z ( t ) values ( "a" ))");
    run(R"(insert into z ( t ) values ( "b" ))");
    run("rollback work");
    EXPECT_EQ(execute(R"(insert into z ( t ) values ( "c" ))"), err::kTableNotFound);
    run("create table z ( id serial , t char ( 2 ) )");
    run(R"(insert into z ( t ) values ( "c" ))");
    EXPECT_EQ(sqlca.sqlerrd[1], 1);
    EXPECT_EQ(count("select count(*) from z"), 1);
}

// A number stored into a SMALLINT or INTEGER column loses its fraction (cut toward zero), as
// a literal, a bound value or a text; one whose whole part does not fit is refused.
TEST_F(DbTest, NumbersStoredIntoWholeNumberColumnsLoseTheirFraction) {
    struct Case {
        const char* text;
        Inputs inputs;
        std::int32_t code;
        int qty, total;  // what the row holds
    };
    const Case cases[] = {
        {"insert into items ( qty , total ) values ( 1.5 , 2.7 )", {}, 0, 1, 2},
        {"insert into items ( qty , total ) values ( -1.5 , -2.7 )", {}, 0, -1, -2},
        {"insert into items ( qty , total ) values ( \"3.9\" , \"0.99\" )", {}, 0, 3, 0},
        {"insert into items ( qty , total ) values ( ? , ? )",
         {*Decimal::parse("4.99"), Value("5.5")},
         0,
         4,
         5},
        {"insert into items ( qty , total ) values ( 1e2 , 2.5e3 )", {}, 0, 100, 2500},
        {"insert into items ( qty , total ) values ( 1e30 , 1 )", {}, err::kSmallIntTooLarge, 0, 0},
        {"insert into items ( qty , total ) values ( 1 , 1e30 )", {}, err::kValueTooLarge, 0, 0},
        {"insert into items ( qty , total ) values ( ? , 1 )",
         {*Decimal::parse("32767.9")},
         0,
         32767,
         1},
        {"insert into items ( qty , total ) values ( ? , 1 )",
         {*Decimal::parse("-1e20")},
         err::kSmallIntTooLarge,
         0,
         0},
        // The SERIAL value likewise; one beyond an INTEGER is refused.
        {R"(insert into items values ( 7.9 , "s" , 1 , 1 , "01/01/1993" , 1 ))", {}, 0, 1, 1},
        {R"(insert into items values ( 1e30 , "s" , 1 , 1 , "01/01/1993" , 1 ))",
         {},
         err::kValueTooLarge,
         0,
         0},
    };
    for (const Case& c : cases) {
        run("delete from items");
        EXPECT_EQ(execute(c.text, c.inputs), c.code) << c.text << ": " << sqlca.engine_message;
        if (c.code != 0) {
            EXPECT_EQ(count("select count(*) from items"), 0) << c.text;
            continue;
        }
        EXPECT_EQ(count("select count(*) from items where qty = ? and total = ?",
                        {std::int32_t{c.qty}, std::int32_t{c.total}}),
                  1)
            << c.text;
        EXPECT_EQ(count("select count(*) from items where typeof ( qty ) = \"integer\""), 1)
            << c.text;
    }
    run("delete from items");
    run("insert into items ( qty , total ) values ( 1 , 1 )");
    run("update items set qty = 8.75 , total = ?", {*Decimal::parse("-9.5")});
    EXPECT_EQ(count("select count(*) from items where qty = 8 and total = -9"), 1);
}

// The codes of the engine for statements it refuses, in the order given (each step sees what
// the steps before it left); a refused statement stores nothing.
TEST_F(DbTest, EngineCodesForRefusedStatements) {
    // The updates below work on this row: 100 * 1000 is above 32767, and 100 * 100000000 is above
    // 2147483647. The out-of-range value thus arises in the engine and is not in the text of the
    // statement.
    run("insert into items ( name , qty , total ) values ( \"a\" , 100 , 100 )");
    struct Step {
        const char* text;
        Inputs inputs;
        std::int32_t code;
    };
    // The lowest 16-bit number, -32768, is refused like 32768, while 32767 and -2147483647 are
    // stored. The transaction steps depend on one another: a second BEGIN must not end the first,
    // or the COMMIT after it would fail.
    const Step steps[] = {
        // A temporary table may not hide a permanent one.
        {"create temp table items ( a smallint )", {}, err::kTableExists},
        {"select * from app into temp items", {}, err::kTableExists},
        {"select * from app into temp app", {}, err::kTableExists},
        {"create temp table t ( a smallint )", {}, 0},
        {"create temp table t ( a smallint )", {}, err::kTableExists},
        {"select * from app into temp t", {}, err::kTableExists},
        // Transactions.
        {"commit work", {}, err::kNoTransaction},
        {"rollback work", {}, err::kNoTransaction},
        {"begin work", {}, 0},
        {"begin work", {}, err::kInTransaction},
        {"commit work", {}, 0},
        {"commit work", {}, err::kNoTransaction},
        {"begin work", {}, 0},
        {"rollback work", {}, 0},
        {"rollback", {}, err::kNoTransaction},
        // Values out of the range of their column, however they come.
        {"insert into items ( qty ) values ( 32768 )", {}, err::kSmallIntTooLarge},
        {"insert into items ( qty ) values ( -32768 )", {}, err::kSmallIntTooLarge},
        {"insert into items ( qty ) values ( ? )", {std::int32_t{40000}}, err::kSmallIntTooLarge},
        {"insert into items ( qty ) values ( ? )", {Value("99999")}, err::kSmallIntTooLarge},
        {"update items set qty = qty * 1000", {}, err::kSmallIntTooLarge},
        {"insert into items ( total ) values ( 2147483648 )", {}, err::kValueTooLarge},
        {"insert into items ( total ) values ( ? )", {*Decimal::parse("3e9")}, err::kValueTooLarge},
        {"update items set total = total * 100000000", {}, err::kValueTooLarge},
        {"insert into items ( qty , total ) values ( 32767 , -2147483647 )", {}, 0},
    };
    for (const Step& s : steps) {
        // EXPECT and not ASSERT, so that the steps after a failed one still run and report.
        EXPECT_EQ(execute(s.text, s.inputs), s.code) << s.text << ": " << sqlca.engine_message;
        // 12345 serves as a code without a message of its own. A code that got the same text would
        // be one that the table of messages does not know.
        EXPECT_NE(message_for(s.code), message_for(12345)) << s.code;
    }
    // Two rows remain, the first and the one of the last step. The sum 32867 shows that the
    // refused update left the 100 as it was.
    EXPECT_EQ(count("select count(*) from items"), 2);
    EXPECT_EQ(count("select sum(qty) from items"), 100 + 32767);
    EXPECT_EQ(count("select count(*) from t"), 0);  // the temporary table is its own
}

// ---------------------------------------------------------------------------------------------
// Singleton selects and cursors
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, SelectIntoOneRow) {
    Char<6> name("keep");
    std::int16_t n = 0;
    EXPECT_EQ(select_into("select name from items where id = ?", {std::int32_t{1}}, {name}),
              kNotFound);
    EXPECT_STREQ(name.c_str(), "keep  ");  // kept what it held
    EXPECT_EQ(select_into(" select count ( * ) from items", {}, {n}), 0);
    EXPECT_EQ(n, 0);
    run(R"(insert into items ( name ) values ( "x" ))");
    run(R"(insert into items ( name ) values ( "y" ))");
    // Two rows are an error for a singleton select, which has no way to hand over more than one.
    EXPECT_EQ(select_into("select name from items", {}, {name}), err::kNotOneRow);
    EXPECT_EQ(select_into("select * from items where name = \"y\"", {}, {}),
              0);  // outputs may be fewer
    EXPECT_EQ(select_into("select name from items where name = ?", {Char<6>("y")}, {name}), 0);
    EXPECT_STREQ(name.c_str(), "y     ");
}

// A singleton select run again answers from the database as it is then: after new rows, after
// its table is dropped and made anew with other columns, and on another database; between runs
// it holds no lock, so another workstation may write and the log may be checkpointed in full.
TEST_F(DbTest, ASelectRunAgainSeesTheDatabaseAsItIsNow) {
    // The same text is used for each run below, so a result or a column width kept from an earlier
    // run would show.
    const std::string_view by_id = "select name from items where id = ?";
    Char<6> name;
    EXPECT_EQ(select_into(by_id, {std::int32_t{1}}, {name}), kNotFound);
    run(R"(insert into items ( name ) values ( "x" ))");
    run(R"(insert into items ( name ) values ( "y" ))");
    EXPECT_EQ(select_into(by_id, {std::int32_t{2}}, {name}), 0);
    EXPECT_STREQ(name.c_str(), "y     ");
    EXPECT_EQ(select_into("select name from items", {}, {name}), err::kNotOneRow);

    // A second connection straight through SQLite plays the other workstation. It waits up to two
    // seconds for a lock, so only one that is held on would make it fail.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
    sqlite3_busy_timeout(raw, 2000);
    EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO app VALUES ('OTHER', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    int log_frames = -1, checkpointed = -1;
    // A checkpoint that truncates the log needs all readers to be done with it and gives
    // SQLITE_BUSY otherwise. A singleton select that kept its read open would be found out here.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log_frames,
                                        &checkpointed),
              SQLITE_OK);
    sqlite3_close(raw);
    std::int16_t seq = 0;
    EXPECT_EQ(
        select_into("select seq_number from app where application = ?", {Char<12>("OTHER")}, {seq}),
        0);
    EXPECT_EQ(seq, 1);

    // The same text first fails for want of the table and then works on the new one, so a failed
    // run does not spoil it. The new name column is only three wide, and the variable still fills
    // up to its own six.
    run("drop table items");
    EXPECT_EQ(select_into(by_id, {std::int32_t{2}}, {name}), err::kTableNotFound);
    run("create table items ( id integer , name char ( 3 ) )");
    run(R"(insert into items values ( 2 , "new" ))");
    EXPECT_EQ(select_into(by_id, {std::int32_t{2}}, {name}), 0);
    EXPECT_STREQ(name.c_str(), "new   ");

    // create_database connects to the second file. It has the same table and the same id with
    // another name, so an answer from the first file would read "new". Lying in dir_, it is
    // removed with the rest.
    disconnect();
    const fs::path other = dir_ / "other.db";
    ASSERT_EQ(create_database(other), 0) << sqlca.engine_message;
    run("create table items ( id integer , name char ( 6 ) )");
    run(R"(insert into items values ( 2 , "there" ))");
    EXPECT_EQ(select_into(by_id, {std::int32_t{2}}, {name}), 0);
    EXPECT_STREQ(name.c_str(), "there ");
}

TEST_F(DbTest, ScrollCursorMoves) {
    for (const char* n : {"a", "b", "c", "d"})
        run("insert into items ( name ) values ( ? )", {Char<6>(n)});
    // The second argument makes it a scroll cursor, which may be moved backwards and to a
    // position.
    Cursor notecurs("notecurs", true);
    ASSERT_EQ(notecurs.declare("select name from items order by name"), 0);
    ASSERT_EQ(notecurs.open(), 0);
    struct Move {
        Fetch where;
        std::int32_t n;
        std::int32_t code;
        const char* name;  // the row then current
    };
    // An opened cursor stands before its first row, so PRIOR finds nothing there. Later each move
    // that would leave the four rows gives 100 and keeps the place: from c, row 3, absolute 9
    // fails, relative -2 then reaches a, relative 3 reaches d, and one more fails.
    const Move moves[] = {
        {Fetch::Prior, 0, kNotFound, ""},  // before the first
        {Fetch::Next, 0, 0, "a"},
        {Fetch::Prior, 0, kNotFound, "a"},  // stays put
        {Fetch::Last, 0, 0, "d"},
        {Fetch::Next, 0, kNotFound, "d"},  // stays put
        {Fetch::Prior, 0, 0, "c"},
        {Fetch::Current, 0, 0, "c"},
        {Fetch::First, 0, 0, "a"},
        {Fetch::Absolute, 3, 0, "c"},
        {Fetch::Absolute, 9, kNotFound, "c"},
        {Fetch::Relative, -2, 0, "a"},
        {Fetch::Relative, 3, 0, "d"},
        {Fetch::Relative, 1, kNotFound, "d"},
        {Fetch::Absolute, 0, kNotFound, "d"},
    };
    for (const Move& m : moves) {
        Char<6> name;
        const std::int32_t code = notecurs.fetch(m.where, m.n, {name});
        EXPECT_EQ(code, m.code) << static_cast<int>(m.where) << " " << m.n;
        // Fetching the current row does not move the cursor, so it can check the position after
        // each step. The empty name marks the one step after which there is no current row yet.
        if (*m.name != '\0') {
            Char<6> current;
            EXPECT_EQ(notecurs.fetch(Fetch::Current, 0, {current}), 0);
            EXPECT_EQ(current.clipped(), m.name) << static_cast<int>(m.where) << " " << m.n;
        }
    }
    // Its rows were read at open: a row added meanwhile shows after the next open only.
    run("insert into items ( name ) values ( \"e\" )");
    Char<6> name;
    EXPECT_EQ(notecurs.fetch(Fetch::Last, 0, {name}), 0);
    EXPECT_STREQ(name.c_str(), "d     ");
    // Opening a cursor that is still open is allowed and runs its select again, which brings in
    // the row added above.
    ASSERT_EQ(notecurs.open(), 0);
    EXPECT_EQ(notecurs.fetch(Fetch::Last, 0, {name}), 0);
    EXPECT_STREQ(name.c_str(), "e     ");
}

// The cursor passes through its states in turn: not declared, declared, open, at its end and
// closed. Each call that does not fit the state gives a code and leaves the cursor usable for the
// next step.
TEST_F(DbTest, CursorLifecycle) {
    run(R"(insert into items ( name ) values ( "a" ))");
    Cursor c("pcurs");
    Char<6> name;
    EXPECT_EQ(c.open(), err::kCursorNotDeclared);
    EXPECT_EQ(c.close(), 0);  // closing a closed cursor is no failure
    ASSERT_EQ(c.declare("select name from items where name = ?"), 0);
    EXPECT_EQ(c.fetch_next({name}), err::kCursorNotOpen);
    // The statement has one placeholder, so an open without inputs is refused. The proper open
    // after it works without a new declare.
    EXPECT_EQ(c.open({}), err::kHostVariables);
    ASSERT_EQ(c.open({Char<6>("a")}), 0);
    EXPECT_TRUE(c.is_open());
    EXPECT_EQ(c.fetch_next({name}), 0);
    // Past the last row each further fetch gives 100 again. The cursor neither wraps round nor
    // closes itself.
    EXPECT_EQ(c.fetch_next({name}), kNotFound);
    EXPECT_EQ(c.fetch_next({name}), kNotFound);
    EXPECT_EQ(c.close(), 0);
    EXPECT_EQ(sqlca.sqlcode, 0);  // closing clears the code
    EXPECT_FALSE(c.is_open());
    EXPECT_EQ(c.fetch(Fetch::Prior, 0, {name}), err::kCursorNotOpen);
    // A prepared statement serves a cursor; a cursor survives a reconnection.
    Prepared p;
    ASSERT_EQ(p.prepare("select name from items"), 0);
    // Declaring again replaces the former statement, and with it the placeholder, so the open
    // below takes no inputs.
    ASSERT_EQ(c.declare(p), 0);
    // The disconnect closes the cursor but leaves its declaration. After the new connect an open
    // is enough.
    disconnect();
    EXPECT_FALSE(c.is_open());
    ASSERT_EQ(connect(file_.string()), 0);
    ASSERT_EQ(c.open(), 0);
    EXPECT_EQ(c.fetch_next({name}), 0);
    EXPECT_STREQ(name.c_str(), "a     ");
    Prepared bad;
    // The column is looked up at prepare, not first at execute. A statement whose prepare failed
    // is not ready and answers execute with a code.
    EXPECT_EQ(bad.prepare("select bogus from items"), err::kColumnNotFound);
    EXPECT_FALSE(bad.ready());
    EXPECT_EQ(bad.execute(), err::kCursorNotDeclared);
}

// ---------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, ErrorCodesAnApplicationMeets) {
    // This row is what the same insert in the list below collides with.
    run(R"(insert into app values ( "INVOICES" , 1 ))");
    struct Case {
        const char* text;
        std::int32_t code;
        const char* object;  // sqlerrm, "" when not checked
    };
    // The text with the unfinished WHERE also names a table that does not exist here, yet the
    // syntax error is the one reported. The insert of a single value fails because app has two
    // columns.
    const Case cases[] = {
        {"selec * from items", err::kSyntax, ""},
        {"select * from items where", err::kSyntax, ""},
        {"select * from nowhere", err::kTableNotFound, "nowhere"},
        {"select bogus from items", err::kColumnNotFound, "bogus"},
        {"insert into app values ( 1 )", err::kInsertCount, ""},
        {R"(insert into app values ( "INVOICES" , 1 ))", err::kDuplicate, ""},
        {"create table items ( a smallint )", err::kTableExists, "items"},
        {"select * from invoice into temp items2 where", err::kSyntax, ""},
        {"insert into app values ( ? , 2 )", err::kNullNotAllowed, ""},
        {"drop table nowhere", err::kTableNotFound, "nowhere"},
        {"create index app_key on app ( seq_number )", err::kIndexExists, ""},
    };
    for (const Case& c : cases) {
        // The only text with a placeholder gets a blank CHAR(12). Blanks count as NULL, which the
        // NOT NULL column refuses.
        const Inputs inputs = std::string_view(c.text).find('?') != std::string_view::npos
                                  ? Inputs{Char<12>("")}
                                  : Inputs{};
        EXPECT_EQ(execute(c.text, inputs), c.code) << c.text << ": " << sqlca.engine_message;
        // The code is returned and also stands in sqlca, and both have to agree, as an application
        // may look at either.
        EXPECT_EQ(sqlca.sqlcode, c.code);
        if (*c.object != '\0') {
            EXPECT_EQ(sqlca.sqlerrm, c.object) << c.text;
        }
        EXPECT_NE(message_for(c.code), message_for(12345)) << c.code;
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile criteria
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, HostileCriteriaStayValues) {
    run(R"(insert into items ( name ) values ( "safe" ))");
    // The values try to end the quoted text and go on as SQL: with a condition that is true for
    // each row, a second statement, a UNION, or a pattern that fits everything. Taken as plain
    // text, none of them equals the one name stored.
    const char* hostile[] = {
        R"(x" or 1=1 --)",
        R"(x"); drop table items; --)",
        R"(x' or '1'='1)",
        R"(" or name matches "*)",
        "x\") union select 1, 2, 3, 4, 5, 6 from systables --",
    };
    for (const char* value : hostile) {
        // The criteria entry writes the value in double quotes, a double quote inside doubled.
        std::string quoted = "\"";
        // A value that begins x" or turns into "x"" or, so the quote inside it no longer ends the
        // text.
        for (const char* p = value; *p != '\0'; ++p)
            quoted += *p == '"' ? std::string("\"\"") : std::string(1, *p);
        quoted += '"';
        // The condition behind the value has to be read as part of the statement. Had the first
        // value ended the text early, its 1=1 would let the stored row through and the count would
        // be 1.
        const std::string text = "select count(*) from items where name = " + quoted + " and 1=1";
        std::int32_t n = -1;
        const std::int32_t code = select_into(text, {}, {n});
        EXPECT_EQ(code, 0) << value << ": " << sqlca.engine_message;
        EXPECT_EQ(n, 0) << value;
        // As a host variable the value is a pattern. The one with a star at its end still finds
        // nothing, because the name stored does not begin with a double quote.
        EXPECT_EQ(count("select count(*) from items where name matches ?", {Char<60>(value)}), 0)
            << value;
    }
    // The row and its table are still there after all of the values, including the one that
    // contains a DROP.
    EXPECT_EQ(count("select count(*) from items"), 1);
}

// ---------------------------------------------------------------------------------------------
// The catalogue and the installation's schema
// ---------------------------------------------------------------------------------------------

TEST(Schema, InstallationDatabase) {
    char pattern[] = "/tmp/qv_sql_schema_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path file = dir / "quorvane.db";
    // These tests use a database built by the installation program from the schema file, not by
    // the fixture. Both paths come from the build as macros.
    const std::string command =
        std::string(QVMKDB_PATH) + " " + file.string() + " " + QV_SCHEMA_PATH;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(std::system((command + " 2>/dev/null").c_str()), 0);  // never over an existing one
    ASSERT_EQ(connect(file.string()), 0);
    std::int16_t width = 0;
    // DISTINCT folds equal widths into one row. The select therefore also checks that the column
    // has the same width in each table that contains it: two widths would give kNotOneRow.
    EXPECT_EQ(
        select_into(R"( select distinct collength from syscolumns where colname = "field_heading")",
                    {}, {width}),
        0);
    EXPECT_EQ(width, 20);
    struct Doc {
        const char* table;
        int columns;
        const char* last_columns;  // the frame's columns after the own ones
    };
    const Doc docs[] = {{"invoice", 14, ""}, {"checks", 13, ""},  {"general_rpt", 12, ""},
                        {"po", 13, ""},      {"reports", 13, ""}, {"statement", 12, ""},
                        {"ub82", 14, ""}};
    for (const Doc& d : docs) {
        std::int32_t n = 0;
        EXPECT_EQ(select_into("select count(*) from systables t, syscolumns c where t.tabname = ? "
                              "and c.tabid = t.tabid",
                              {Char<18>(d.table)}, {n}),
                  0);
        EXPECT_EQ(n, d.columns) << d.table;
        Char<18> name;
        std::int16_t type = 0, length = 0;
        // The column at position columns - 2 is the third from the end, for example column 12 of
        // the 14 in invoice. It has to be total_pages in each of these tables; its type code is 2
        // in general_rpt and 1 in the others.
        EXPECT_EQ(
            select_into(
                "select c.colname, c.coltype, c.collength from systables t, syscolumns c where "
                "t.tabname = ? and c.tabid = t.tabid and c.colno = ?",
                {Char<18>(d.table), std::int16_t(d.columns - 2)}, {name, type, length}),
            0);
        EXPECT_STREQ(name.c_str(), "total_pages       ") << d.table;
        EXPECT_EQ(type, std::string_view(d.table) == "general_rpt" ? 2 : 1) << d.table;
    }
    // Without a DISTINCT this also needs the catalogue to hold just one column called amount,
    // since a second one would make the select fail.
    std::int16_t type = 0, length = 0;
    EXPECT_EQ(select_into(R"(select coltype, collength from syscolumns where colname = "amount")",
                          {}, {type, length}),
              0);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(length, 16 * 256 + 255);
    // note_tail has a column called note_seq too, so the table has to be named to get a single
    // row.
    EXPECT_EQ(
        select_into(
            R"(select c.coltype from systables t, syscolumns c where t.tabname = "note_head" and c.tabid = t.tabid and c.colname = "note_seq")",
            {}, {type}),
        0);
    EXPECT_EQ(type, 6);
    // The viewer's statements, as it writes them.
    ASSERT_EQ(execute(" insert into note_head values ( 0 , ? , ? , ? )",
                      {Char<11>("DISK_A"), Char<8>("F0001"), std::int16_t{3}}),
              0);
    EXPECT_EQ(sqlca.sqlerrd[1], 1);
    std::int16_t notes = -1;
    select_into(
        " select count ( * ) from note_head where note_head . od_label = ? and"
        " note_head . od_file = ? and note_head . od_doc_offset = ?",
        {Char<11>("DISK_A"), Char<8>("F0001"), std::int16_t{3}}, {notes});
    EXPECT_EQ(notes, 1);
    // A select run through execute without variables gives 100 when no row fits, so its code alone
    // answers the question.
    EXPECT_EQ(execute(" select * from sys_def where sys_def . multiuser = 1"), kNotFound);
    disconnect();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The viewer's statements, each as its text stands, on the installation's schema: the notes of
// a document (count, look-up, the two inserts, the scroll cursor read from the newest note back,
// the author's names), the installation setting, the printers and the disk's jukebox.
TEST(Schema, ViewerStatementsRunAsWritten) {
    char pattern[] = "/tmp/qv_sql_viewer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path file = dir / "quorvane.db";
    ASSERT_EQ(std::system(
                  (std::string(QVMKDB_PATH) + " " + file.string() + " " + QV_SCHEMA_PATH).c_str()),
              0);
    ASSERT_EQ(connect(file.string()), 0);
    // The texts keep the blanks around the dots, as in "note_head . od_label". A qualified name
    // has to be recognised in this spelling too.
    const std::string_view note_key =
        " select note_seq from note_head where note_head . od_label = ? and note_head"
        " . od_file = ? and note_head . od_doc_offset = ?";
    const std::string_view note_count =
        " select count ( * ) from note_head where note_head . od_label = ? and"
        " note_head . od_file = ? and note_head . od_doc_offset = ?";
    const std::string_view notes =
        " select note , note_date , user_id from note_tail where note_tail . note_seq"
        " = ? order by note_date";
    const std::string_view names =
        " select user_fname , user_lname from users_def where users_def . user_seq ="
        " ?";
    const std::string_view multi_user = " select * from sys_def where sys_def . multiuser = 1";
    // The three values are in the order of the placeholders in the look-up, the count and the
    // insert, so one list serves all three.
    const Inputs doc{Char<11>("ARCHIVE0001"), Char<8>("F0001"), std::int16_t{3}};

    // The SERIAL values follow the order of the inserts: ANN becomes user 1 and BOB user 2. The
    // authors of the notes below refer to these numbers.
    ASSERT_EQ(execute("insert into users_def values ( 0 , \"ANN\" , \"SMITH\" , \"A\" )"), 0);
    ASSERT_EQ(execute("insert into users_def values ( 0 , \"BOB\" , \"JONES\" , \"A\" )"), 0);
    std::int32_t seq = 0;
    EXPECT_EQ(select_into(note_key, doc, {seq}), kNotFound);
    EXPECT_EQ(seq, 0);
    ASSERT_EQ(execute(" insert into note_head values ( 0 , ? , ? , ? )", doc), 0);
    // The value is copied at once, because the next statement sets sqlca anew.
    const std::int32_t assigned = sqlca.sqlerrd[1];
    EXPECT_EQ(assigned, 1);
    struct Note {
        std::int32_t author;
        Date date;
        const char* text;
    };
    // The notes are stored out of order, so only the ORDER BY can put them as January 1993, June
    // 1993 and March 1994. The texts tell the place each must take.
    const Note added[] = {{2, Date::from_ymd(1994, 3, 1), "newest"},
                          {1, Date::from_ymd(1993, 1, 2), "oldest"},
                          {2, Date::from_ymd(1993, 6, 9), "middle"}};
    for (const Note& n : added)
        ASSERT_EQ(execute(" insert into note_tail values ( ? , ? , ? , ? )",
                          {assigned, n.author, n.date, Char<50>(n.text)}),
                  0)
            << sqlca.engine_message;
    std::int16_t count16 = -1;
    EXPECT_EQ(select_into(note_count, doc, {count16}), 0);
    EXPECT_EQ(count16, 1);
    EXPECT_EQ(select_into(note_key, doc, {seq}), 0);
    EXPECT_EQ(seq, assigned);

    // Newest first with LAST then PRIOR, each with its author's names; PRIOR before the oldest
    // gives 100 and the cursor stays on it.
    Cursor cursor("notecurs2", true);
    ASSERT_EQ(cursor.declare(notes), 0);
    ASSERT_EQ(cursor.open({seq}), 0);
    Char<50> text;
    Date date;
    std::int32_t author = 0;
    // The expected names are the two variables side by side with their padding: 15 characters for
    // the first name and 25 for the last, 40 together.
    const std::pair<const char*, const char*> newest_first[] = {
        {"newest", "BOB            JONES                    "},
        {"middle", "BOB            JONES                    "},
        {"oldest", "ANN            SMITH                    "}};
    Fetch where = Fetch::Last;
    for (auto [want_note, want_names] : newest_first) {
        // The outputs follow the select list: note, note_date, user_id. The look-up of the author
        // inside the loop runs while the cursor stays open and must not disturb its position.
        ASSERT_EQ(cursor.fetch(where, 0, {text, date, author}), 0);
        EXPECT_EQ(text.clipped(), want_note);
        Char<15> first;
        Char<25> last;
        EXPECT_EQ(select_into(names, {author}, {first, last}), 0);
        EXPECT_EQ(std::string(first.view()) + std::string(last.view()), want_names);
        where = Fetch::Prior;
    }
    EXPECT_EQ(cursor.fetch(Fetch::Prior, 0, {text, date, author}), kNotFound);
    // One step forward from the oldest note gives the middle one. Had the failed PRIOR moved the
    // cursor before the first row, this would give the oldest again.
    ASSERT_EQ(cursor.fetch(Fetch::Next, 0, {text, date, author}), 0);
    EXPECT_EQ(text.clipped(), "middle");
    EXPECT_EQ(cursor.close(), 0);

    // The setting is tested by its SQL code alone: no row 100; one row 0; two rows not 100.
    EXPECT_EQ(select_into(multi_user, {}, {}), kNotFound);
    ASSERT_EQ(execute("insert into sys_def ( multiuser ) values ( 1 )"), 0);
    EXPECT_EQ(select_into(multi_user, {}, {}), 0);
    ASSERT_EQ(execute("insert into sys_def ( multiuser ) values ( 1 )"), 0);
    EXPECT_NE(select_into(multi_user, {}, {}), kNotFound);

    // Printers: the count, the picker's scroll cursor by position, the set-up string as a
    // CHAR(70) padded to its width, and a name that no row has.
    ASSERT_EQ(execute("insert into print_def values ( \"LASER\" , \"<Esc>E\" , \"lp\" )"), 0);
    ASSERT_EQ(execute("insert into print_def values ( \"DOT\" , \"<Esc>@\" , \"lp\" )"), 0);
    count16 = -1;
    EXPECT_EQ(select_into(" select count ( * ) from print_def", {}, {count16}), 0);
    EXPECT_EQ(count16, 2);
    Cursor picker("pcurs", true);
    // The select has no ORDER BY. Position 2 is expected to be the second printer stored.
    ASSERT_EQ(picker.declare(" select print_name , set_up_string from print_def"), 0);
    ASSERT_EQ(picker.open(), 0);
    Char<20> printer;
    Char<70> setup;
    EXPECT_EQ(picker.fetch(Fetch::Absolute, 2, {printer, setup}), 0);
    EXPECT_EQ(printer.clipped(), "DOT");
    // There are two printers, so position 3 does not exist, and the variable keeps the name read
    // before.
    EXPECT_EQ(picker.fetch(Fetch::Absolute, 3, {printer, setup}), kNotFound);
    EXPECT_EQ(printer.clipped(), "DOT");
    picker.close();
    EXPECT_EQ(select_into("select set_up_string from print_def where print_name = ?",
                          {Char<20>("LASER")}, {setup}),
              0);
    // "<Esc>E" is six characters long here, so 64 blanks fill the CHAR(70).
    EXPECT_EQ(setup.view(), "<Esc>E" + std::string(64, ' '));
    // A line feed at the end is not dropped as blanks are, so this name fits no row. The variable
    // keeps the string of the select before.
    EXPECT_EQ(select_into("select set_up_string from print_def where print_name = ?",
                          {Char<20>("LASER\n")}, {setup}),
              kNotFound);
    EXPECT_EQ(setup.clipped(), "<Esc>E");

    // The disk's jukebox and that jukebox's drive.
    ASSERT_EQ(execute("insert into od_catalog values ( \"ARCHIVE0001\" , \"JB1\" )"), 0);
    ASSERT_EQ(execute("insert into jukebox values ( \"JB1\" , \"j\" )"), 0);
    Char<11> jukebox_id;
    Char<1> drive;
    EXPECT_EQ(select_into(" select jukebox_id from od_catalog where od_catalog . od_label = ?",
                          {Char<11>("ARCHIVE0001")}, {jukebox_id}),
              0);
    // The result of the first look-up is the input of the second, with whatever blanks pad it.
    // They do not keep the row from being found.
    EXPECT_EQ(select_into(" select drive from jukebox where id = ?", {jukebox_id}, {drive}), 0);
    EXPECT_EQ(drive.view(), "j");
    disconnect();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A file that cannot grow (a full disk; here a file-size limit, which the engine reports as a
// write failure rather than as a full disk): the insert that does not fit fails with a code,
// and every row stored before it is still there.
TEST_F(DbTest, FullDiskLosesNothing) {
    run("create table note_tail ( note_seq integer , user_id integer , note_date date , note "
        "char(50) )");
    // The connection is closed before the fork, so that the child opens one of its own.
    disconnect();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending us
        // The limit holds for each file the process writes, the log as well as the database. It is
        // set in a child because the hard limit is lowered too, and an ordinary process cannot
        // raise that again.
        const rlimit limit{256 * 1024, 256 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(20);
        // Exit codes below 100 name the stage that failed: 20 the limit, 21 the connection, 22 an
        // unexpected code, 23 that the limit was never reached. From 100 upwards the run went as
        // intended.
        if (connect(file_.string()) != 0) _exit(21);
        int stored = 0;
        for (; stored < 100000; ++stored) {
            const std::int32_t code = execute(
                " insert into note_tail values ( ? , 1 , ? , ? )",
                {std::int32_t{stored}, Date::from_ymd(1993, 1, 2), Char<50>(std::string(50, 'x'))});
            // Either code is the expected end of the loop. The insert that failed is not counted,
            // as stored grows only after a success.
            if (code == err::kDiskFull || code == err::kIo) break;
            if (code != 0) {
                std::fprintf(stderr, "insert %d: %d %s\n", stored, code,
                             sqlca.engine_message.c_str());
                _exit(22);
            }
        }
        disconnect();
        // The exit status carries the rows stored, in hundreds.
        _exit(stored < 100000 ? 100 + stored / 100 % 100 : 23);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_GE(WEXITSTATUS(status), 100) << "workstation status " << WEXITSTATUS(status);
    ASSERT_EQ(connect(file_.string()), 0);
    const std::int32_t rows = count("select count(*) from note_tail");
    EXPECT_GT(rows, 0);
    // With 2345 rows the child exits with 100 + 23, and the parent gets 23 from the same division.
    // The largest status is 199, which fits the eight bits of an exit status. The numbers agree to
    // the hundred only; the check below looks at the single rows.
    EXPECT_EQ(rows / 100 % 100, WEXITSTATUS(status) - 100);
    // The notes were numbered from 0, so with no gap the highest number is one less than the
    // count.
    EXPECT_EQ(count("select max(note_seq) from note_tail"), rows - 1);  // none lost in between
}

// A write that fails while a note is stored (the viewer's transaction: the document's notes
// head, the note, the commit) gives the code of the failure, and nothing of the note stays: not
// the head, not the note, not a SERIAL value taken back.
TEST_F(DbTest, AFailingWriteDuringANoteStoresNothing) {
    run("create table note_head ( note_seq serial , od_label char(11) , od_file char(8) , "
        "od_doc_offset smallint )");
    run("create table note_tail ( note_seq integer , user_id integer , note_date date , note "
        "char(50) )");
    disconnect();
    testing::FaultVfs vfs;
    ASSERT_EQ(connect(file_.string()), 0) << sqlca.engine_message;
    const auto store_note = [] {
        std::int32_t code = execute("begin work");
        if (code == 0)
            code = execute(" insert into note_head values ( 0 , ? , ? , ? )",
                           {Char<11>("DISK_A"), Char<8>("F0001"), std::int16_t{1}});
        const std::int32_t seq = sqlca.sqlerrd[1];
        if (code == 0)
            code = execute(" insert into note_tail values ( ? , 1 , ? , ? )",
                           {seq, Date::from_ymd(1993, 1, 2), Char<50>("a note")});
        if (code == 0) code = execute("commit work");
        if (code != 0) {
            const std::string message = sqlca.engine_message;
            execute("rollback work");
            sqlca.engine_message = message;
        }
        return code;
    };
    struct Case {
        unsigned files;  // whose writes fail
        int error;
        std::int32_t code;
    };
    using F = testing::FaultVfs;
    const Case cases[] = {
        {F::kJournal, SQLITE_FULL, err::kDiskFull},  // at the commit
        {F::kJournal, SQLITE_IOERR_WRITE, err::kIo},
        {F::kDatabase | F::kJournal, SQLITE_FULL, err::kDiskFull},  // the SERIAL value's too
    };
    for (const Case& c : cases) {
        vfs.fail_writes(c.files, c.error);
        EXPECT_EQ(store_note(), c.code) << c.files << " " << c.error;
        EXPECT_GT(vfs.failed_writes(), 0);
        EXPECT_FALSE(sqlca.engine_message.empty());
        EXPECT_NE(message_for(c.code), message_for(12345));
        vfs.fail_writes(F::kNone, SQLITE_OK);
        EXPECT_EQ(count("select count(*) from note_head"), 0);
        EXPECT_EQ(count("select count(*) from note_tail"), 0);
    }
    ASSERT_EQ(store_note(), 0) << sqlca.engine_message;
    EXPECT_EQ(count("select count(*) from note_tail where note_seq = ( select note_seq from "
                    "note_head )"),
              1);
    disconnect();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// A write that fails while the query fills tmptab (the temporary table spilling to its file)
// gives the code of the failure and leaves no tmptab, neither a new one nor one kept from an
// earlier query; the next query fills it whole.
TEST_F(DbTest, AFailingWriteDuringTheQueryIntoTmptabLeavesNoTable) {
    run("create table invoice ( number char(10) , note char(200) )");
    run("begin work");
    for (int i = 0; i < 3000; ++i)
        run("insert into invoice values ( ? , ? )",
            {Char<10>('N' + std::to_string(i)), Char<200>(std::string(200, 'x'))});
    run("commit work");
    disconnect();
    setenv("QV_SQL_CACHE_KB", "64", 1);  // the temporary table does not fit the page cache
    testing::FaultVfs vfs;
    ASSERT_EQ(connect(file_.string()), 0) << sqlca.engine_message;
    unsetenv("QV_SQL_CACHE_KB");
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "into the kept table" : "into a new table");
        vfs.fail_writes(testing::FaultVfs::kTemporary, SQLITE_FULL);
        EXPECT_EQ(execute("select * from invoice into temp tmptab"), err::kDiskFull);
        EXPECT_GT(vfs.failed_writes(), 0);
        vfs.fail_writes(testing::FaultVfs::kNone, SQLITE_OK);
        EXPECT_EQ(execute("select count(*) from tmptab"), err::kTableNotFound);
        ASSERT_EQ(execute("select * from invoice into temp tmptab"), 0) << sqlca.engine_message;
        EXPECT_EQ(count("select count(*) from tmptab"), 3000);
        run("drop table tmptab");
    }
}

// A database that cannot take the shared journal (no shared memory for it) is refused, with the
// setting named, rather than opened to lock the other workstations out in another way.
TEST_F(DbTest, ADatabaseWithoutTheSharedJournalIsRefused) {
    disconnect();
    testing::FaultVfs vfs;
    vfs.without_shared_memory(true);
    const fs::path other = dir_ / "other.db";
    EXPECT_EQ(create_database(other), err::kCannotCreate);
    EXPECT_NE(sqlca.engine_message.find("journal_mode"), std::string::npos) << sqlca.engine_message;
    EXPECT_FALSE(connected());
    EXPECT_NE(connect(file_.string()), 0);
    EXPECT_FALSE(connected());
    EXPECT_FALSE(sqlca.engine_message.empty());
    vfs.without_shared_memory(false);
    EXPECT_EQ(connect(file_.string()), 0) << sqlca.engine_message;
}

// ---------------------------------------------------------------------------------------------
// Several workstations at once, and the file as SQLite's own tools see it
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, EightWorkstationsAddNotesAtOnce) {
    run("create table note_head ( note_seq serial , od_label char(11) , od_file char(8) , "
        "od_doc_offset smallint )");
    run("create table note_tail ( note_seq integer , user_id integer , note_date date , note "
        "char(50) )");
    run(" insert into note_head values ( 0 , ? , ? , ? )",
        {Char<11>("DISK_A"), Char<8>("F0001"), std::int16_t{1}});
    disconnect();  // a connection must not cross a fork

    constexpr int kWorkstations = 8;
    // Each workstation stores 500 notes, 4000 in all, and opens a document at each tenth note from
    // 0 to 490, which makes 50. Together with the one above, note_head ends with 401 rows.
    constexpr int kNotes = 500;
    pid_t children[kWorkstations];
    for (int w = 0; w < kWorkstations; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        // The parent goes straight on to the next fork. The child runs the rest of the body and
        // ends in _exit, so it never starts children of its own.
        if (children[w] != 0) continue;
        // A workstation: look up the document's notes head, add a note, as the viewer does;
        // every tenth note also opens a document of its own (a SERIAL value).
        int status = 0;
        if (connect(file_.string()) != 0) _exit(10);
        // The loop stops at the first failure, and the status tells where: 11 the look-up, 12 the
        // note, 13 the new document. A workstation that found the database locked would end here
        // too, so waiting for the others is left to the client.
        for (int k = 0; k < kNotes && status == 0; ++k) {
            std::int32_t note_seq = 0;
            if (select_into(
                    " select note_seq from note_head where note_head . od_label = ? and note_head"
                    " . od_file = ? and note_head . od_doc_offset = ?",
                    {Char<11>("DISK_A"), Char<8>("F0001"), std::int16_t{1}}, {note_seq}) != 0)
                status = 11;
            else if (execute(" insert into note_tail values ( ? , ? , ? , ? )",
                             {note_seq, std::int32_t{w}, Date::from_ymd(1993, 1, 2),
                              Char<50>("note " + std::to_string(k))}) != 0)
                status = 12;
            else if (k % 10 == 0 && execute(" insert into note_head values ( 0 , ? , ? , ? )",
                                            {Char<11>("DISK_B"), Char<8>('W' + std::to_string(w)),
                                             std::int16_t(k)}) != 0)
                status = 13;
        }
        disconnect();
        _exit(status);
    }
    // All of the workstations are waited for before anything is counted, because a late one could
    // still add rows.
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "workstation status " << status;
    }
    ASSERT_EQ(connect(file_.string()), 0);
    EXPECT_EQ(count("select count(*) from note_tail"), kWorkstations * kNotes);
    EXPECT_EQ(count("select count(*) from note_tail where note_seq = 1"), kWorkstations * kNotes);
    EXPECT_EQ(count("select count(*) from note_head"), 1 + kWorkstations * kNotes / 10);
    // As many different values as rows means that no two workstations were given the same one. The
    // highest value is 401 as well, so none was skipped either.
    EXPECT_EQ(count("select count(distinct note_seq) from note_head"),
              1 + kWorkstations * kNotes / 10);
    EXPECT_EQ(count("select max(note_seq) from note_head"), 1 + kWorkstations * kNotes / 10);
    disconnect();

    // SQLite's own API reads what the programs stored.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "select count(*), min(note), max(note_date) from note_tail",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), kWorkstations * kNotes);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                 "note 0");  // stored without blanks
    // The file holds a date as a plain integer, the same day number that Date keeps in its day
    // member. Other tools therefore see a number and not a text.
    EXPECT_EQ(sqlite3_column_int(st, 2), Date::from_ymd(1993, 1, 2).day);
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

}  // namespace
}  // namespace sql
