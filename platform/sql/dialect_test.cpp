// The dialect translator on its own: what SQLite is given for the client's texts, and MATCHES.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/sql/internal.h"

namespace sql::detail {
namespace {

// A catalogue of two tables, enough for the contexts the translator looks at.
class TestSchema : public Schema {
public:
    // The translation tests lean on this layout. An INSERT without a column list is counted
    // against the whole table, so note_head needs four values, and its serial has to come first
    // for the layer to bind it. The column types decide how a literal beside them is written:
    // inv_date and od_date turn texts into day numbers, app_seq into plain numbers, and number
    // keeps them as texts.
    TestSchema() {
        // Width only matters for Char here; the other types leave it at 0.
        const auto col = [](const char* name, Type type, int width = 0) {
            Column c;
            c.name = name;
            c.type = type;
            c.width = width;
            return c;
        };
        tables_["invoice"] = Table{"invoice",
                                   false,
                                   {col("doc_key", Type::Char, 12), col("app_seq", Type::SmallInt),
                                    col("number", Type::Char, 10), col("inv_date", Type::Date),
                                    col("od_date", Type::Date)}};
        tables_["note_head"] =
            Table{"note_head",
                  false,
                  {col("note_seq", Type::Serial), col("od_label", Type::Char, 11),
                   col("od_file", Type::Char, 8), col("od_doc_offset", Type::SmallInt)}};
    }
    // The pointer goes into the map this schema owns. It stays good for the schema's lifetime,
    // because nothing changes tables_ after the constructor. A name must equal the key exactly,
    // and an unknown one gives null, which the refused texts with "nowhere" rely on. The string
    // copy is needed because this map cannot be searched with a string_view.
    const Table* find_table(std::string_view name) override {
        auto it = tables_.find(std::string(name));
        return it == tables_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Table> tables_;
};

TEST(Translate, DialectTexts) {
    // Fixes how date literals are read: month, day, four-digit year, with slashes. It has to be
    // set before translate() runs, since "01/02/1993" must mean 2 January. Day 1 is 1 January
    // 1900, so 1 January 1993 is 93 * 365 + 23 leap days + 1 = 33969 and the next day is 33970.
    // Read as day, month, year the same text would be 1 February, 34000.
    setenv("DBDATE", "MDY4/", 1);
    struct Case {
        const char* text;
        const char* sqlite;
    };
    // The expected texts are compared character for character, so spacing is part of the rule.
    // Ordinary statements come back as tokens joined by single blanks: "1=1" becomes "1 = 1".
    // CREATE statements are built anew, with quoted names and no blanks inside the parentheses. In
    // the INSERT with a column list, the missing serial column is added in front, "L1   " loses
    // its trailing blanks and an empty text becomes NULL. The constraint name smallint_b is also a
    // contract: engine_code() recognises the "smallint_" beginning and reports the rest as the
    // column.
    const Case cases[] = {
        // Double-quoted texts are literals, written again in single quotes.
        {R"(select * from invoice where number = "A1")",
         "select * from invoice where number = 'A1'"},
        {R"(select * from invoice where number = "say ""hi"" it's")",
         "select * from invoice where number = 'say \"hi\" it''s'"},
        // Blanks around "." and "(" as the programs write them.
        {" select count ( * ) from note_head where note_head . od_label = ?",
         "select count ( * ) from note_head where note_head . od_label = ?1"},
        // A date literal beside a DATE column is a day number, on either side, in BETWEEN, IN.
        {R"(select * from invoice where inv_date = "01/02/1993")",
         "select * from invoice where inv_date = 33970"},
        {R"(select * from invoice where "01/02/1993" < invoice . od_date)",
         "select * from invoice where 33970 < invoice . od_date"},
        {R"(select * from invoice where inv_date between "1/1/1900" and "1/2/1900")",
         "select * from invoice where inv_date between 1 and 2"},
        {R"(select * from invoice where od_date not in ( "1/1/1900" , "1/3/1900" ))",
         "select * from invoice where od_date not in ( 1 , 3 )"},
        // A text beside a number column is a number.
        {R"(select * from invoice where app_seq = " 12")",
         "select * from invoice where app_seq = 12"},
        // MATCHES becomes MATCH over the client's function.
        {R"(select * from invoice where number matches "A*" and number not matches "?[0-9]")",
         "select * from invoice where number MATCH 'A*' and number not MATCH '?[0-9]'"},
        // A pattern of stars alone matches every value: the engine's GLOB does it.
        {R"(select * from invoice where number matches "** " and number not matches "*")",
         "select * from invoice where number GLOB '*' and number not GLOB '*'"},
        // ORDER BY a number, DESC, and the query's tail.
        {"select number from invoice where 1=1 order by 1 desc",
         "select number from invoice where 1 = 1 order by 1 desc"},
        // INSERT into a table with a SERIAL first column: the layer binds the serial.
        {" insert into note_head values ( 0 , ? , ? , ? )",
         "insert into note_head values ( ?1 , ?2 , ?3 , ?4 )"},
        {R"(insert into note_head (od_label, od_file) values ("L1   ", ""))",
         "insert into note_head ( \"note_seq\" , od_label , od_file ) values ( ?1 , 'L1' , NULL )"},
        {R"(update invoice set inv_date = "01/02/1993" , number = "x" where app_seq = 1)",
         "update invoice set inv_date = 33970 , number = 'x' where app_seq = 1"},
        {"create table t ( e serial , a char ( 5 ) not null , b smallint , c decimal ( 16 ) , d "
         "date )",
         "CREATE TABLE \"t\" (\"e\" SERIAL, \"a\" CHAR(5) COLLATE RTRIM NOT NULL, \"b\" SMALLINT "
         "CONSTRAINT \"smallint_b\" CHECK (\"b\" BETWEEN -32767 AND 32767), \"c\" DECIMAL(16), "
         "\"d\" DATE)"},
        {"create unique cluster index ix on invoice ( number , app_seq desc )",
         "CREATE UNIQUE INDEX \"ix\" ON \"invoice\" (\"number\", \"app_seq\" desc)"},
        {"select unique number from invoice;", "select DISTINCT number from invoice"},
        {"select * from invoice { a comment } -- and another\n where 1=1",
         "select * from invoice where 1 = 1"},
    };
    for (const Case& c : cases) {
        // A new schema for each case, so that no case can depend on what an earlier one left
        // behind.
        TestSchema schema;
        Translation t = translate(c.text, schema);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; the client's
        // text in the message tells which case it was.
        EXPECT_EQ(t.error, 0) << c.text;
        EXPECT_EQ(t.sqlite, c.sqlite) << c.text;
    }
}

TEST(Translate, KindsTargetsAndSlots) {
    TestSchema schema;
    // One text covers several rules. The INTO TEMP tail is taken out of the SQLite text and
    // reported through kind and target instead, the upper-case AND comes back in lower case, and
    // the markers are numbered from left to right as ?1 and ?2.
    Translation t = translate(
        R"(select * from invoice where inv_date = ? and number matches ? AND invoice.app_seq =     12 into temp tmptab with no log)",
        schema);
    ASSERT_EQ(t.error, 0);
    EXPECT_EQ(t.kind, Kind::SelectIntoTemp);
    EXPECT_EQ(t.target, "tmptab");
    EXPECT_EQ(
        t.sqlite,
        "select * from invoice where inv_date = ?1 and number MATCH ?2 and invoice . app_seq = 12");
    // ASSERT is needed here because the lines below index the slots, and going on with fewer than
    // two would read past the vector's end.
    ASSERT_EQ(t.slots.size(), 2u);
    // A slot remembers what its marker stands beside, so that the value can be converted when it
    // is bound. The first is next to inv_date and takes that column's type; the second follows
    // MATCHES and is flagged as a pattern.
    EXPECT_TRUE(t.slots[0].has_column);
    EXPECT_EQ(t.slots[0].column.type, Type::Date);
    EXPECT_TRUE(t.slots[1].pattern);

    t = translate(" insert into note_head values ( ? , ? , ? , ? )", schema);
    ASSERT_EQ(t.error, 0);
    // The serial value is itself a marker this time, unlike the literal 0 in the dialect cases.
    // The translation therefore has to say both that a serial is involved and which of the
    // client's inputs supplies it, counted from 0.
    EXPECT_TRUE(t.serial);
    EXPECT_EQ(t.serial_input, 0);
    EXPECT_EQ(t.slots[0].param, 0);
    EXPECT_TRUE(t.slots[1].assign);

    // DATABASE, CLOSE DATABASE and DROP TABLE are told apart by kind. For DATABASE the name is
    // handed over in its own field.
    t = translate("database quorvane", schema);
    EXPECT_EQ(t.kind, Kind::Database);
    EXPECT_EQ(t.database, "quorvane");
    EXPECT_EQ(translate("close database", schema).kind, Kind::CloseDatabase);
    EXPECT_EQ(translate(" drop table tmptab", schema).kind, Kind::DropTable);
}

TEST(Translate, RefusedTexts) {
    setenv("DBDATE", "MDY4/", 1);
    struct Case {
        const char* text;
        std::int32_t error;
    };
    // Each row breaks one rule and names the code it must give. "13/45/1993" has the right layout
    // but no such month, so it is a bad date and not a syntax error. Three values for the four
    // columns of note_head give kInsertCount. A column name may not occur twice, a serial is
    // refused in second place although the dialect cases accept it in first, and nothing may
    // follow the name after INTO TEMP.
    const Case cases[] = {
        {R"(select * from invoice where number = "open)", err::kSyntax},
        {"select * from invoice where number = 'open", err::kSyntax},
        {"select * from invoice where number = `x`", err::kSyntax},
        {"", err::kSyntax},
        {"grant all to public", err::kSyntax},
        {R"(select * from invoice where inv_date = "13/45/1993")", err::kBadDate},
        {R"(select * from invoice where app_seq = "twelve")", err::kBadNumber},
        {" insert into note_head values ( 0 , ? , ? )", err::kInsertCount},
        {" insert into nowhere values ( 1 )", err::kTableNotFound},
        {" insert into note_head (bogus) values ( 1 )", err::kColumnNotFound},
        {"create table t ( a float )", err::kSyntax},
        {"create table t ( a char(5), a smallint )", err::kSyntax},
        {"create table t ( a smallint, b serial )", err::kSyntax},
        {"select * from invoice into temp", err::kSyntax},
        {"select * from invoice into temp t where 1=1", err::kSyntax},
        {"create index ix on nowhere ( a )", err::kTableNotFound},
    };
    for (const Case& c : cases) {
        TestSchema schema;
        // Only the code is compared here; that a refusal leaves no SQLite text is checked by the
        // fragments test.
        EXPECT_EQ(translate(c.text, schema).error, c.error) << c.text;
    }
}

// Cut-off and odd texts are refused or passed on, never read past their end.
TEST(Translate, FragmentsAreSafe) {
    const char* fragments[] = {
        "select",
        "select * from",
        "select * from invoice where",
        "insert",
        "insert into",
        "insert into note_head",
        "insert into note_head values",
        "insert into note_head values (",
        "insert into note_head ( od_label",
        "update",
        "update invoice",
        "update invoice set",
        "update invoice set number =",
        "delete",
        "delete from",
        "create",
        "create table",
        "create table t (",
        "create table t ( a",
        "create table t ( a char (",
        "create index",
        "create index i on invoice (",
        "drop",
        "drop table",
        "database",
        "close",
        "(((",
        ")))",
        "?",
        "? = ?",
        "select ? ? ? from invoice where ? between ? and",
        "select * from invoice where number in (",
        "select * from invoice where number matches",
        "select * from invoice where inv_date between \"1/1/1900\" and",
        "select * from invoice into",
        "select * from invoice into temp",
        "1e",
        ".",
        ";;;",
        "--",
        "{",
    };
    for (const char* text : fragments) {
        TestSchema schema;
        Translation t = translate(text, schema);
        // The two conditions must differ, so exactly one of them holds. An error together with
        // leftover SQLite text fails the check, and so does success with an empty text. The test
        // does not fix which outcome a fragment has, so the translator may become stricter or
        // laxer without changes here.
        EXPECT_NE(t.error != 0, !t.sqlite.empty()) << text;  // refused, or a text for the engine
    }
}

// Hostile criteria: whatever a value holds, it stays one literal.
TEST(Translate, CriteriaValuesStayLiterals) {
    // Between them the values hold what could end a literal early: a double quote, a single quote,
    // a quote after a backslash, and a line break. The backslash is an ordinary character in these
    // literals and must come through unchanged.
    const char* hostile[] = {
        R"(x" or 1=1 --)", R"(x"; drop table invoice; --)",           R"(x' or '1'='1)",
        R"(x\" or 1=1)",   "x\"\n) union select * from note_head --",
    };
    for (const char* value : hostile) {
        // Builds the client's form of the literal, in double quotes with each inner double quote
        // written twice: x" or 1=1 -- becomes "x"" or 1=1 --".
        std::string quoted = "\"";
        for (const char* p = value; *p != '\0'; ++p) {
            if (*p == '"') quoted += '"';
            quoted += *p;
        }
        quoted += '"';
        TestSchema schema;
        // The condition after the literal shows that it ended in the right place. Had it closed
        // too early or too late, the tail would not come out as it went in.
        Translation t = translate(
            "select * from invoice where number = " + quoted + " and app_seq = 1", schema);
        ASSERT_EQ(t.error, 0) << value;
        // The engine's form is in single quotes, so now the single quotes are doubled and the
        // double ones stand alone: x' or '1'='1 becomes 'x'' or ''1''=''1'.
        std::string expected = "'";
        for (const char* p = value; *p != '\0'; ++p) {
            if (*p == '\'') expected += '\'';
            expected += *p;
        }
        expected += "'";
        EXPECT_EQ(t.sqlite, "select * from invoice where number = " + expected + " and app_seq = 1")
            << value;
    }
}

TEST(Matches, Patterns) {
    struct Case {
        const char* value;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"INVOICES", "INVOICES", true},
        {"INVOICES", "INV*", true},
        {"INVOICES", "*ICES", true},
        {"INVOICES", "I*O*S", true},
        {"INVOICES", "INV", false},
        {"INVOICES", "inv*", false},  // case counts
        {"AB", "A?", true},
        {"A", "A?", false},
        {"A7", "A[0-9]", true},
        {"AX", "A[0-9]", false},
        {"AX", "A[^0-9]", true},
        {"A7", "A[^0-9]", false},
        {"B", "[abcAB]", true},
        {"-", "[a-]", true},
        {"A*", "A\\*", true},
        {"AB", "A\\*", false},
        {"A?", "A\\?", true},
        {"[x", "\\[x", true},
        {"INVOICES    ", "INVOICES", true},  // trailing blanks count in neither
        {"INVOICES", "INVOICES   ", true},
        {"INV OICES", "INV*", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "", false},
        {"[", "[", true},  // an unclosed set is a character
        {"a b", "a\\ ", false},
        {"a ", "a\\ ", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.value, c.pattern), c.match) << c.value << " MATCHES " << c.pattern;
}

TEST(Catalogue, Codes) {
    struct Case {
        const char* declared;
        Type type;
        int coltype;
        int collength;
    };
    // For DECIMAL the length packs two numbers, digits * 256 + decimals, so DECIMAL(8,2) gives
    // 2050. Without a scale the low byte is 255, so DECIMAL(16) gives 4351, which keeps it
    // distinct from DECIMAL(16,0).
    const Case cases[] = {
        {"CHAR(20)", Type::Char, 0, 20},
        {"SMALLINT", Type::SmallInt, 1, 2},
        {"INTEGER", Type::Integer, 2, 4},
        {"DECIMAL(16)", Type::Decimal, 5, 16 * 256 + 255},
        {"DECIMAL(8,2)", Type::Decimal, 5, 8 * 256 + 2},
        {"SERIAL", Type::Serial, 6, 4},
        {"DATE", Type::Date, 7, 4},
    };
    for (const Case& c : cases) {
        // Goes the full circle: declared text to Column, Column to the two catalogue codes, codes
        // back to a Column, and that to the same declared text.
        Column col = column_of_declared("x", c.declared);
        EXPECT_TRUE(col.known) << c.declared;
        EXPECT_EQ(col.type, c.type) << c.declared;
        EXPECT_EQ(coltype_of(col), c.coltype) << c.declared;
        EXPECT_EQ(collength_of(col), c.collength) << c.declared;
        EXPECT_EQ(declared_type(col), c.declared);
        // Set only after the codes have been compared with the table. column_of() gets nothing but
        // the name and the two codes, so NOT NULL has to travel inside them, and setting it
        // earlier would change the numbers checked above.
        col.not_null = true;
        const Column back = column_of("x", coltype_of(col), collength_of(col));
        EXPECT_EQ(back.type, c.type);
        EXPECT_TRUE(back.not_null);
        EXPECT_EQ(declared_type(back), c.declared);
    }
    // SQLite gives a null declared type for a result column that is an expression, so null must
    // yield an unknown column and not a crash.
    EXPECT_FALSE(column_of_declared("x", nullptr).known);
}

}  // namespace
}  // namespace sql::detail
