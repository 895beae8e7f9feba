// The client's dialect, translated for SQLite. A statement is read once by a tokenizer that
// knows string literals (in single or double quotes, the quote doubled inside), identifiers,
// numbers and "?" placeholders; the translation is built from the tokens, never by replacing
// text, so a literal's value can never leave its literal. What changes on the way:
//   - every string literal is written again in single quotes;
//   - a literal or "?" compared with or stored into a DATE column is read as a date in the
//     DBDATE form, one beside a number column as a number, one stored into a CHAR column is cut
//     to the column's width and loses its trailing blanks (all blanks: NULL);
//   - MATCHES becomes SQLite's MATCH operator over the client's own match function;
//   - SELECT ... INTO TEMP name is taken apart (the layer creates the table);
//   - CREATE TABLE is checked against the dialect's types and rewritten;
//   - an INSERT into a table whose first column is SERIAL gets its SERIAL value from the layer.
//
// Divisions:
//   1. Catalogue codes
//   2. Tokens
//   3. Context of literals and placeholders
//   4. Statements
//   5. MATCHES
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/ascii/ascii.h"
#include "platform/sql/internal.h"

namespace sql::detail {

// ---------------------------------------------------------------------------------------------
// 1. Catalogue codes
// ---------------------------------------------------------------------------------------------
//
// syscolumns.coltype: 0 CHAR, 1 SMALLINT, 2 INTEGER, 5 DECIMAL, 6 SERIAL, 7 DATE, plus 256 for
// NOT NULL. collength: the CHAR width; SMALLINT 2; INTEGER, SERIAL and DATE 4; DECIMAL(p, s)
// p * 256 + s, a floating DECIMAL(p) p * 256 + 255 (so DECIMAL(16) is 4351).

namespace {

// One row links the three spellings of a type: the enum, the catalogue number and SQLite's word.
// The conversions below search it in either direction, so a new type needs one row here plus its
// length and its arguments in the functions that follow.
struct TypeCode {
    Type type;
    int coltype;
    std::string_view declared;  // SQLite's declared type, before any "(n)"
};

// clang-format off
constexpr TypeCode kTypeCodes[] = {
    {Type::Char,     0, "CHAR"},
    {Type::SmallInt, 1, "SMALLINT"},
    {Type::Integer,  2, "INTEGER"},
    {Type::Decimal,  5, "DECIMAL"},
    {Type::Serial,   6, "SERIAL"},
    {Type::Date,     7, "DATE"},
};
// clang-format on

std::string lower(std::string_view s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The comparison is exact, so callers pass the name in lower case, as the tokenizer writes
// identifiers. The pointer refers into the table's own columns vector and lasts no longer than
// that vector stays unchanged; the translator keeps such pointers while it works on a statement.
const Column* Table::find(std::string_view column) const {
    for (const Column& c : columns)
        if (c.name == column) return &c;
    return nullptr;
}

// Adds the NOT NULL bit to the type's number: an INTEGER NOT NULL column gives 2 + 256 = 258.
int coltype_of(const Column& column) {
    int code = 0;
    for (const TypeCode& t : kTypeCodes)
        if (t.type == column.type) code = t.coltype;
    return code + (column.not_null ? 256 : 0);
}

// A DECIMAL packs two numbers into one: DECIMAL(8, 2) gives 8 * 256 + 2 = 2050. A negative
// decimal_scale means floating and is written as 255, which no real scale reaches because the
// precision stops at 32.
int collength_of(const Column& column) {
    switch (column.type) {
        case Type::Char: return column.width;
        case Type::SmallInt: return 2;
        case Type::Decimal:
            return column.precision * 256 + (column.decimal_scale < 0 ? 255 : column.decimal_scale);
        default: return 4;
    }
}

// The inverse of coltype_of and collength_of. With coltype 258 the bit 256 gives NOT NULL and the
// low byte 2 gives INTEGER.
Column column_of(std::string_view name, int coltype, int collength) {
    Column c;
    c.name = lower(name);
    c.not_null = (coltype & 256) != 0;
    // A code that is not in the table leaves the column a CHAR of collength characters.
    c.type = Type::Char;
    for (const TypeCode& t : kTypeCodes)
        if (t.coltype == (coltype & 255)) c.type = t.type;
    if (c.type == Type::Char) c.width = collength;
    if (c.type == Type::Decimal) {
        // 4351 splits into 16 and 255, so it comes back as precision 16 with scale -1, floating;
        // 2050 splits into 8 and 2.
        c.precision = collength / 256;
        c.decimal_scale = collength % 256 == 255 ? -1 : collength % 256;
    }
    return c;
}

// Writes the type in the form that column_of_declared reads back. A floating DECIMAL is written
// without a scale, as DECIMAL(16), because a missing second number is what stands for floating
// there.
std::string declared_type(const Column& column) {
    switch (column.type) {
        case Type::Char: return "CHAR(" + std::to_string(column.width) + ")";
        case Type::Decimal:
            return "DECIMAL(" + std::to_string(column.precision) +
                   (column.decimal_scale >= 0 ? "," + std::to_string(column.decimal_scale) : "") +
                   ")";
        default:
            for (const TypeCode& t : kTypeCodes)
                if (t.type == column.type) return std::string(t.declared);
    }
    return {};
}

// Rebuilds a column from the type text SQLite holds for it. A missing or unfamiliar type leaves
// known false, and mark() then passes the column over, so values beside it are written as the
// client gave them.
Column column_of_declared(std::string_view name, const char* declared) {
    Column c;
    c.name = lower(name);
    c.known = false;
    if (declared == nullptr) return c;
    const std::string d = lower(declared);
    const std::size_t open = d.find('(');
    // Without a "(" open is npos, and substr then takes the whole text as the type's name.
    const std::string head = d.substr(0, open);
    for (const TypeCode& t : kTypeCodes) {
        if (head != lower(t.declared)) continue;
        c.type = t.type;
        c.known = true;
    }
    if (!c.known) return c;
    if (open != std::string::npos) {
        // The scale starts at -1, so "decimal(16)" stays floating, while "decimal(8,2)" sets a to
        // 8 and b to 2. from_chars skips no blanks: the numbers stand right after "(" and ",", as
        // declared_type writes them.
        int a = 0, b = -1;
        const char* p = d.c_str() + open + 1;
        const char* end = d.c_str() + d.size();
        auto r = std::from_chars(p, end, a);
        if (r.ptr < end && *r.ptr == ',') std::from_chars(r.ptr + 1, end, b);
        if (c.type == Type::Char) c.width = a;
        if (c.type == Type::Decimal) {
            c.precision = a;
            c.decimal_scale = b;
        }
    } else if (c.type == Type::Char) {
        // A CHAR without a width holds one character, the same default that create_table uses.
        c.width = 1;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// 2. Tokens
// ---------------------------------------------------------------------------------------------

namespace {

enum class Tok { Ident, Number, String, Param, Op, Punct, End };

// A token carries its meaning rather than its spelling: quotes are gone from a literal and letters
// are folded in an identifier. The kind is therefore what tells the literal 'from' from the word
// from.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifiers in lower case; a string literal's value; the symbol
};

// The classification calls take unsigned char for the same reason as in lower(). A "$" may
// continue an identifier but not begin one.
bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Splits a statement into tokens; false on a text that is no statement of the dialect (an
// unterminated literal or comment, a character the dialect does not know).
bool tokenize(std::string_view s, std::vector<Token>& out, std::string& bad) {
    // Each turn of the loop looks at one character, picks a branch and moves i past what that
    // branch consumed. On failure bad holds the text that the error will name.
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '{') {
            // A brace comment ends at the first "}", so comments do not nest.
            const std::size_t end = s.find('}', i);
            if (end == std::string_view::npos) {
                bad = "{";
                return false;
            }
            i = end + 1;
        } else if (is_ident_start(c)) {
            std::size_t j = i;
            while (j < s.size() && is_ident_char(s[j])) ++j;
            // Folding the case here lets the later steps compare keywords, tables and columns with
            // plain equality: SELECT, Select and select are one word from now on.
            out.push_back({Tok::Ident, lower(s.substr(i, j - i))});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() &&
                    std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (j < s.size() && s[j] == '.') {
                ++j;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            }
            // The exponent is taken when a digit follows the "e" and its optional sign. "1e5" is
            // one number; in "1e" j stays on the "e", and the check below refuses the text.
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
                    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
                    j = k;
                }
            }
            // A number that runs straight into a letter, "_" or "$" is an error, not two tokens:
            // "12ab" is refused with "12a" as the bad text.
            if (j < s.size() && is_ident_char(s[j])) {
                bad = std::string(s.substr(i, j + 1 - i));
                return false;
            }
            out.push_back({Tok::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (c == '\'' || c == '"') {
            std::string value;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                // A quote of the opening kind either closes the literal or, when doubled, adds one
                // quote to the value: 'it''s' yields it's. The other kind is an ordinary character
                // here, so "it's" yields the same value.
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                // A NUL byte leaves the literal unclosed, so the statement is refused rather than
                // cut short there.
                if (s[j] == '\0') break;
                value += s[j++];
            }
            if (!closed) {
                bad = std::string(1, c);
                return false;
            }
            out.push_back({Tok::String, std::move(value)});
            i = j;
        } else if (c == '?') {
            out.push_back({Tok::Param, "?"});
            ++i;
        } else {
            // Pairs are tried before single characters; otherwise "<=" would come out as "<" and
            // "=", and is_comparison would see two operators.
            static constexpr std::string_view kTwo[] = {"<=", ">=", "<>", "!=", "==", "||"};
            bool two = false;
            for (std::string_view op : kTwo) {
                if (s.substr(i, 2) == op) {
                    out.push_back({Tok::Op, std::string(op)});
                    i += 2;
                    two = true;
                    break;
                }
            }
            if (two) continue;
            if (std::strchr("=<>+-*/%", c) != nullptr) {
                out.push_back({Tok::Op, std::string(1, c)});
            } else if (std::strchr("(),.;", c) != nullptr) {
                out.push_back({Tok::Punct, std::string(1, c)});
            } else {
                bad = std::string(1, c);
                return false;
            }
            ++i;
        }
    }
    while (!out.empty() && out.back().kind == Tok::Punct && out.back().text == ";") out.pop_back();
    // The End token goes in after the trailing semicolons are dropped. It gives the translator a
    // last token to look ahead to, and a text of blanks, comments or semicolons leaves it alone in
    // the list.
    out.push_back({Tok::End, ""});
    return true;
}

// Tests the kind as well as the text, so a string literal whose value happens to be a keyword is
// never taken for one.
bool is(const Token& t, std::string_view word) { return t.kind == Tok::Ident && t.text == word; }
bool is_punct(const Token& t, std::string_view p) { return t.kind == Tok::Punct && t.text == p; }
bool is_value(const Token& t) {
    return t.kind == Tok::String || t.kind == Tok::Number || t.kind == Tok::Param;
}
// Arithmetic operators and "||" are Op tokens too but give no type to their neighbours, so they
// are left out.
bool is_comparison(const Token& t) {
    static constexpr std::string_view kOps[] = {"=", "==", "<", ">", "<=", ">=", "<>", "!="};
    if (t.kind != Tok::Op) return false;
    return std::find(std::begin(kOps), std::end(kOps), t.text) != std::end(kOps);
}

// Words after a table name that are not its alias.
bool is_clause_word(const Token& t) {
    // In "from customer where" the word after the table must not be read as an alias. A word
    // missing from this list would become the table's name in the statement, and qualified columns
    // would then be looked up under it.
    static constexpr std::string_view kWords[] = {
        "where", "group", "order", "having", "into",   "union", "outer", "join",    "on",
        "inner", "left",  "set",   "values", "select", "for",   "with",  "natural", "cross"};
    if (t.kind != Tok::Ident) return false;
    return std::find(std::begin(kWords), std::end(kWords), t.text) != std::end(kWords);
}

// Doubling the single quote is the one escape a SQLite literal needs, since a backslash is an
// ordinary character there: O'Hara becomes 'O''Hara'.
std::string quote_literal(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string trim_right(std::string_view s) { return std::string(ascii::trimmed_right(s)); }

bool is_number_type(Type t) {
    return t == Type::SmallInt || t == Type::Integer || t == Type::Serial || t == Type::Decimal;
}

// A string literal of stars alone (trailing blanks count in no pattern).
bool only_stars(const Token& t) {
    // A placeholder never qualifies, because its pattern is not known while the statement is
    // translated. An empty literal does not qualify either.
    if (t.kind != Tok::String) return false;
    const std::string_view text = ascii::trimmed_right(t.text);
    return !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
}

// The number types without a fraction, whose stored values go through emit_whole. DECIMAL is the
// number type that is left out.
bool is_whole_type(Type t) {
    return t == Type::SmallInt || t == Type::Integer || t == Type::Serial;
}

// ---------------------------------------------------------------------------------------------
// 3. Context of literals and placeholders
// ---------------------------------------------------------------------------------------------

struct TableRef {
    const Table* table;
    std::string alias;  // the name the statement uses for it
};

// The translator's work on one statement.
class Translator {
public:
    // Works in three passes over one token list: collect_tables finds the tables, the mark
    // functions note in ctx_ which column gives each value its type, and emit writes the text.
    // ctx_ has one entry per token and is sized from t_, not from the moved parameter; this relies
    // on t_ being declared before ctx_.
    Translator(std::vector<Token> tokens, Schema& schema, Translation& out)
        : t_(std::move(tokens)), schema_(schema), out_(out), ctx_(t_.size()) {}

    void run();

private:
    // What a value token learned from its surroundings. With pattern set the column stays null, as
    // a MATCHES pattern takes no type. The flag assign separates storing, which cuts and rounds
    // down to the column, from comparing, which must leave the value whole.
    struct Context {
        bool set = false;
        const Column* column = nullptr;
        bool assign = false;
        bool pattern = false;
    };

    // Keeps the first error, so a later consequence cannot hide its cause. It returns false so
    // that functions returning bool can pass the result straight on; the void functions cast it
    // away.
    bool fail(std::int32_t code, std::string_view object = {}) {
        if (out_.error == 0) {
            out_.error = code;
            out_.error_object = std::string(object);
        }
        return false;
    }
    // Any index past the end gives the End token, so code can look several tokens ahead without
    // checking bounds. The list must not be empty, which tokenize ensures.
    const Token& at(std::size_t i) const { return i < t_.size() ? t_[i] : t_.back(); }

    // Has to run before the mark functions, because they resolve columns through tables_.
    void collect_tables();
    const Column* column_ending_at(std::size_t i) const;  // a column ref whose last token is i
    const Column* column_starting_at(std::size_t i, std::size_t* end) const;
    void mark(std::size_t i, const Column* c, bool assign = false);
    void mark_comparisons();
    void mark_insert();
    void mark_update();
    // Not a pure function: it hands out parameter numbers and appends slots as it goes, so it runs
    // once per statement, from left to right.
    std::string emit(std::size_t from, std::size_t to);
    bool emit_value(std::size_t i, std::string& s);
    bool emit_whole(std::string_view text, const Column& c, std::string& s);
    // Tokens [first, last] are a sign and a number.
    bool signed_number(std::size_t first, std::size_t last) const {
        return last == first + 1 && at(first).kind == Tok::Op &&
               (at(first).text == "-" || at(first).text == "+") && at(last).kind == Tok::Number;
    }

    void select();
    void insert();
    void create_table();
    void create_index();
    void drop();

    std::vector<Token> t_;
    Schema& schema_;
    Translation& out_;
    std::vector<Context> ctx_;
    // In the order of the text and without regard to nesting, so tables of subqueries stand in the
    // same list and the first entry is the target of an INSERT, UPDATE or DELETE when the schema
    // knows it.
    std::vector<TableRef> tables_;
    // SQLite numbers its parameters from 1, and each one is written with its number, as in ?1.
    int next_param_ = 1;
    // Zero can mean none because token 0 is the statement's first word, never a value or a
    // parenthesis.
    std::size_t serial_value_ = 0;        // token of an INSERT's first value, 0: none
    std::size_t serial_column_open_ = 0;  // "(" of a column list that lacks it
    std::size_t serial_values_open_ = 0;  // "(" of its values
};

void Translator::collect_tables() {
    // The scan covers the whole statement, so the FROM of a subquery is found too. INTO counts in
    // an INSERT alone; in a SELECT it names the temporary table to be made.
    for (std::size_t i = 0; i + 1 < t_.size(); ++i) {
        std::size_t j;
        if (is(t_[i], "from") || (is(t_[i], "update") && i == 0) ||
            (is(t_[i], "into") && is(at(0), "insert")))
            j = i + 1;
        else
            continue;
        for (;;) {
            if (is(at(j), "outer")) ++j;
            // A "(" here is a derived table or a grouped join; the outer loop goes on through its
            // tokens and finds any FROM inside.
            if (at(j).kind != Tok::Ident) break;
            const Table* table = schema_.find_table(at(j).text);
            // A table the schema does not find is an error here when the schema reports it as
            // hidden; any other is left out of tables_ and its columns give no types.
            if (table == nullptr && schema_.hidden(at(j).text))
                return (void)fail(err::kTableNotFound, at(j).text);
            std::string alias = at(j).text;
            ++j;
            if (is(at(j), "as")) ++j;
            // In "from customer c, orders" c becomes the alias and the comma leads to the next
            // table. Without an alias the table's own name serves as one.
            if (at(j).kind == Tok::Ident && !is_clause_word(at(j))) alias = at(j++).text;
            if (table != nullptr) tables_.push_back({table, alias});
            if (!is_punct(at(j), ",")) break;
            ++j;
        }
    }
}

// Reads backwards from the last token, which is what stands beside an operator. A qualified name
// is looked up in the table it names, by alias or by real name; a bare name takes the first table
// in tables_ that has such a column. Null means that no type is known.
const Column* Translator::column_ending_at(std::size_t i) const {
    if (i >= t_.size() || t_[i].kind != Tok::Ident) return nullptr;
    if (i + 1 < t_.size() && is_punct(t_[i + 1], "(")) return nullptr;  // a function
    if (i >= 2 && is_punct(t_[i - 1], ".") && t_[i - 2].kind == Tok::Ident) {
        for (const TableRef& r : tables_)
            if (r.alias == t_[i - 2].text || r.table->name == t_[i - 2].text)
                return r.table->find(t_[i].text);
        return nullptr;
    }
    for (const TableRef& r : tables_)
        if (const Column* c = r.table->find(t_[i].text)) return c;
    return nullptr;
}

// The counterpart for the right side of an operator. For "c.name" the reference ends at i + 2, for
// "name" at i; end is left untouched when token i is no identifier.
const Column* Translator::column_starting_at(std::size_t i, std::size_t* end) const {
    if (i >= t_.size() || t_[i].kind != Tok::Ident) return nullptr;
    if (is_punct(at(i + 1), ".") && at(i + 2).kind == Tok::Ident) {
        *end = i + 2;
        return column_ending_at(i + 2);
    }
    *end = i;
    return column_ending_at(i);
}

// Quietly ignores a token that is no value and a column whose type is not known, so callers can
// offer whatever stands beside the operator without testing it first.
void Translator::mark(std::size_t i, const Column* c, bool assign) {
    if (i >= t_.size() || !is_value(t_[i]) || c == nullptr || !c->known) return;
    if (ctx_[i].assign) return;  // an UPDATE's SET = is no comparison
    ctx_[i].set = true;
    ctx_[i].column = c;
    ctx_[i].assign = assign;
}

// Comparisons, BETWEEN, IN and MATCHES beside a column give their values its type.
void Translator::mark_comparisons() {
    // Starting at 1 and stopping before the last token keeps both neighbours of the operator
    // inside the list.
    for (std::size_t i = 1; i + 1 < t_.size(); ++i) {
        const Token& op = t_[i];
        if (is_comparison(op)) {
            std::size_t end = 0;
            // Both orders are handled: "price = 5" types the value on the right, "5 = price" the
            // one on the left.
            if (const Column* c = column_ending_at(i - 1)) mark(i + 1, c);
            if (is_value(t_[i - 1]))
                if (const Column* c = column_starting_at(i + 1, &end)) mark(i - 1, c);
            continue;
        }
        // In "x not in (1, 2)" the word before the operator is "not", so the column ends one token
        // earlier.
        const std::size_t before = is(t_[i - 1], "not") && i >= 2 ? i - 2 : i - 1;
        if (is(op, "between")) {
            if (const Column* c = column_ending_at(before)) {
                mark(i + 1, c);
                // The tokens are low, "and", high, which puts the upper bound at i + 3 when the
                // lower one is a single token.
                if (is(at(i + 2), "and")) mark(i + 3, c);
            }
        } else if (is(op, "in") && is_punct(at(i + 1), "(")) {
            if (const Column* c = column_ending_at(before)) {
                // Values and commas alternate, so the step is 2: in "in (1, 2, 3)" the values lie
                // at i + 2, i + 4 and i + 6. The walk stops at the first value that no comma
                // follows.
                for (std::size_t j = i + 2; j < t_.size(); j += 2) {
                    mark(j, c);
                    if (!is_punct(at(j + 1), ",")) break;
                }
            }
        } else if (is(op, "matches")) {
            if (is_value(at(i + 1))) {
                // The pattern is kept free of a column even when one stands on the left, because
                // reading '1*' as a number or a date would fail.
                ctx_[i + 1].set = true;
                ctx_[i + 1].pattern = true;
                ctx_[i + 1].column = nullptr;
            }
        }
    }
}

// INSERT INTO t [(columns)] VALUES (values): each value takes its column's type; the count of
// values must be that of the columns.
void Translator::mark_insert() {
    const Table* table = tables_.empty() ? nullptr : tables_.front().table;
    // Tokens 0 to 2 are "insert", "into" and the table, as insert() has checked, so the column
    // list or VALUES begins at 3.
    std::size_t i = 3;
    std::vector<const Column*> columns;
    bool listed = false;
    if (is_punct(at(i), "(")) {
        listed = true;
        ++i;
        while (at(i).kind == Tok::Ident) {
            columns.push_back(table != nullptr ? table->find(at(i).text) : nullptr);
            if (table != nullptr && columns.back() == nullptr)
                return (void)fail(err::kColumnNotFound, at(i).text);
            ++i;
            if (!is_punct(at(i), ",")) break;
            ++i;
        }
        if (!is_punct(at(i), ")")) return (void)fail(err::kSyntax, at(i).text);
        ++i;
    } else if (table != nullptr) {
        // Without a list the values follow the table's own column order.
        for (const Column& c : table->columns) columns.push_back(&c);
    }
    // The rows of a SELECT have no value tokens to mark, so neither the count check nor the SERIAL
    // steps below apply.
    if (!is(at(i), "values")) return;  // INSERT ... SELECT
    if (!is_punct(at(i + 1), "(")) return (void)fail(err::kSyntax, at(i + 1).text);
    // Walk the values at depth 1, noting where each begins and whether it is a single token.
    std::size_t j = i + 2;
    // Counts the parentheses opened inside the values, so commas of a function call do not
    // separate: (1, f(2, 3), ?) gives three values. A ")" met at depth 0 closes the list.
    int depth = 0;
    std::size_t index = 0, start = j;
    std::vector<std::pair<std::size_t, std::size_t>> values;  // first and last token
    for (; j < t_.size() && at(j).kind != Tok::End; ++j) {
        if (is_punct(t_[j], "(")) ++depth;
        if (is_punct(t_[j], ")")) {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && is_punct(t_[j], ",")) {
            values.emplace_back(start, j - 1);
            start = j + 1;
        }
    }
    if (!is_punct(at(j), ")")) return (void)fail(err::kSyntax, "values");
    values.emplace_back(start, j - 1);
    // The SERIAL loop below relies on this check: it uses one index for both columns and values.
    if (table != nullptr && values.size() != columns.size()) return (void)fail(err::kInsertCount);
    // A single token or a signed number takes the column's type; for the latter the mark goes on
    // the number and the sign stays a token of its own. Any other expression is left for the
    // engine to compute.
    for (const auto& [first, last] : values) {
        if (index < columns.size() && (first == last || signed_number(first, last)))
            mark(last, columns[index], true);
        ++index;
    }
    // The SERIAL first column: its value is the layer's when the statement gives all columns
    // or names the SERIAL column.
    if (table == nullptr || table->columns.empty() || table->columns.front().type != Type::Serial)
        return;
    const Column* serial = &table->columns.front();
    // Set before the search, because emit and emit_value test it together with the token
    // positions, whose zero means none.
    out_.serial = true;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // Comparing addresses is enough, since both pointers refer into the same columns vector.
        if (columns[k] != serial) continue;
        const auto [first, last] = values[k];
        // The layer has to know the client's value, so a plain number or a placeholder is accepted
        // and an expression, a string or a signed number is refused.
        if (first != last || (t_[first].kind != Tok::Number && t_[first].kind != Tok::Param))
            return (void)fail(err::kSyntax, serial->name);
        serial_value_ = first;
        return;
    }
    // A column list without the SERIAL column: the layer adds it, with the next value.
    if (listed) {
        // Token 3 is the "(" of the column list and i + 1 the one after VALUES. emit writes the
        // extra column and its parameter right behind these two, so they come first in both lists
        // and still match.
        serial_column_open_ = 3;
        serial_values_open_ = i + 1;
    }
}

// UPDATE t SET column = value, ...: each single value takes its column's type.
void Translator::mark_update() {
    const Table* table = tables_.empty() ? nullptr : tables_.front().table;
    if (table == nullptr) return;
    std::size_t i = 0;
    while (i < t_.size() && !is(t_[i], "set")) ++i;
    ++i;
    while (i < t_.size() && at(i).kind == Tok::Ident) {
        const Column* c = table->find(at(i).text);
        if (c == nullptr) return (void)fail(err::kColumnNotFound, at(i).text);
        if (!is_comparison(at(i + 1)) || at(i + 1).text != "=") return;
        // True where an assigned value may stop. It tells "a = 5" from "a = 5 + b", whose first
        // number is an operand and must not be cut to the column.
        const auto ends = [&](std::size_t k) {
            return is_punct(at(k), ",") || is(at(k), "where") || at(k).kind == Tok::End;
        };
        if (ends(i + 3))
            mark(i + 2, c, true);
        else if (signed_number(i + 2, i + 3) && ends(i + 4))
            mark(i + 3, c, true);
        // On to the next assignment at depth 0.
        int depth = 0;
        // Commas and WHERE inside parentheses belong to a call or a subquery: in "a = (select
        // max(x) from u where y = 1), b = 2" the walk stops at the comma before b.
        std::size_t j = i + 2;
        for (; j < t_.size() && at(j).kind != Tok::End; ++j) {
            if (is_punct(t_[j], "(")) ++depth;
            if (is_punct(t_[j], ")")) --depth;
            if (depth == 0 && (is_punct(t_[j], ",") || is(t_[j], "where"))) break;
        }
        if (!is_punct(at(j), ",")) return;
        i = j + 1;
    }
}

// Writes one literal or placeholder for SQLite.
bool Translator::emit_value(std::size_t i, std::string& s) {
    const Token& tok = t_[i];
    const Context& ctx = ctx_[i];
    if (tok.kind == Tok::Param) {
        Slot slot;
        if (ctx.set && ctx.column != nullptr) {
            slot.has_column = true;
            slot.column = *ctx.column;
            slot.assign = ctx.assign;
        }
        slot.pattern = ctx.pattern;
        // The client's SERIAL placeholder keeps its slot, so the slots still line up with the
        // client's values, but param 0 marks it as not bound directly. For "values (?, ?)"
        // serial_input is 0, serial_param is 1 and the second slot gets param 2.
        if (i == serial_value_ && out_.serial) {
            out_.serial_input = static_cast<int>(out_.slots.size());
            slot.param = 0;
            out_.slots.push_back(slot);
            out_.serial_param = next_param_++;
            s += "?" + std::to_string(out_.serial_param);
            return true;
        }
        slot.param = next_param_++;
        out_.slots.push_back(slot);
        s += "?" + std::to_string(slot.param);
        return true;
    }
    if (i == serial_value_ && out_.serial) {
        if (tok.kind != Tok::Number) return fail(err::kSyntax, tok.text);
        auto d = Decimal::parse(tok.text);
        if (!d) return fail(err::kBadNumber, tok.text);
        // Whatever number the client wrote becomes a parameter, so the layer can decide on the
        // value that is stored. The number itself travels in serial_literal, and a serial_input of
        // -1 says that it came from the text and not from a slot.
        const std::optional<std::int64_t> whole = whole_part(*d, INT32_MAX);
        if (!whole) return fail(err::kValueTooLarge, tok.text);
        out_.serial_literal = *whole;
        out_.serial_input = -1;
        out_.serial_param = next_param_++;
        s += "?" + std::to_string(out_.serial_param);
        return true;
    }
    if (tok.kind == Tok::Number) {
        // A number stored into a SMALLINT or INTEGER column loses its fraction there.
        if (ctx.set && ctx.assign && ctx.column != nullptr && is_whole_type(ctx.column->type))
            return emit_whole(tok.text, *ctx.column, s);
        // In a comparison the fraction has to stay: cutting "n = 2.5" to 2 would find the rows
        // that hold 2.
        s += tok.text;
        return true;
    }
    // A string literal.
    if (!ctx.set || ctx.pattern || ctx.column == nullptr) {
        // A pattern, or a literal beside no typed column, keeps its text with its trailing blanks.
        s += quote_literal(tok.text);
        return true;
    }
    const Column& c = *ctx.column;
    const std::string value = trim_right(tok.text);
    if (c.type == Type::Date) {
        // find_first_not_of returns npos for an empty string too, so '' and '   ' both become
        // NULL.
        if (value.find_first_not_of(' ') == std::string::npos) {
            s += "NULL";
            return true;
        }
        // The text is read in the date format set in the environment, and the day number is
        // written without quotes, so SQLite compares and sorts dates as integers.
        auto d = parse_date(value, DateFormat::from_environment());
        if (!d) return fail(err::kBadDate, tok.text);
        s += std::to_string(d->day);
        return true;
    }
    if (is_number_type(c.type)) {
        if (value.find_first_not_of(' ') == std::string::npos) {
            s += "NULL";
            return true;
        }
        if (ctx.assign && is_whole_type(c.type)) return emit_whole(value, c, s);
        auto d = Decimal::parse(value);
        if (!d) return fail(err::kBadNumber, tok.text);
        // Written as a bare number, so that SQLite compares values and not text.
        s += d->to_string();
        return true;
    }
    if (ctx.assign) {
        // The cut can end on a blank, hence the second trim: 'ab cd' in a CHAR(3) column is cut to
        // 'ab ' and stored as 'ab'. The width counts bytes.
        std::string cut = trim_right(value.substr(0, static_cast<std::size_t>(c.width)));
        s += cut.empty() ? std::string("NULL") : quote_literal(cut);
        return true;
    }
    // A compared CHAR literal is neither cut nor trimmed: cutting could make a value that is too
    // long equal to a shorter one. Columns made by create_table ignore trailing blanks through
    // their collation.
    s += quote_literal(tok.text);
    return true;
}

// Writes the whole part of a number stored into a SMALLINT or INTEGER column; a number whose
// whole part is out of the column's range is refused as the column's range check refuses it.
bool Translator::emit_whole(std::string_view text, const Column& c, std::string& s) {
    // Text that is no number is reported by the text itself, a number that is too large by its
    // column: 40000 stored into a SMALLINT gives kSmallIntTooLarge with the column's name.
    auto d = Decimal::parse(text);
    if (!d) return fail(err::kBadNumber, text);
    // One limit serves both signs. In "-32768" the minus is a separate token and 32768 already
    // exceeds 32767, which agrees with range_check, where -32768 is the NULL.
    const std::int64_t limit = c.type == Type::SmallInt ? 32767 : INT32_MAX;
    const std::optional<std::int64_t> whole = whole_part(*d, limit);
    if (!whole)
        return fail(c.type == Type::SmallInt ? err::kSmallIntTooLarge : err::kValueTooLarge,
                    c.name);
    s += std::to_string(*whole);
    return true;
}

// Writes tokens [from, to) for SQLite.
std::string Translator::emit(std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to && i < t_.size(); ++i) {
        const Token& tok = t_[i];
        if (tok.kind == Tok::End) break;
        // The blank keeps tokens apart. Without it the two minus signs of "- -5" would join into
        // "--", which starts a comment in SQLite.
        if (!s.empty()) s += ' ';
        if (is_value(tok)) {
            // An empty result signals the failure to no one by itself; the error recorded by
            // fail() does.
            if (!emit_value(i, s)) return {};
        } else if (is(tok, "matches") && only_stars(at(i + 1))) {
            // A pattern of stars matches every value: the engine's own GLOB says so without
            // calling the client's MATCHES for each row.
            s += "GLOB '*'";
            // Steps over the pattern, which has just been written as part of GLOB.
            ++i;
        } else if (is(tok, "matches")) {
            s += "MATCH";
        } else if (is(tok, "unique") && i > 0 && is(t_[i - 1], "select")) {
            // UNIQUE is translated directly after SELECT alone, so the word is passed through
            // unchanged anywhere else.
            s += "DISTINCT";
        } else {
            s += tok.text;
        }
        if (out_.serial && serial_column_open_ != 0 && i == serial_column_open_) {
            const Table* table = tables_.front().table;
            // Together with the parameter below, "insert into t (name) values ('x')" on a table
            // whose SERIAL column is id becomes: insert into t ( "id" , name ) values ( ?1 , 'x'
            // ).
            s += " \"" + table->columns.front().name + "\" ,";
        }
        if (out_.serial && serial_values_open_ != 0 && i == serial_values_open_) {
            // Leaves the same record as a 0 written by the client. The parameter takes its number
            // before the client's own placeholders, so a first "?" among the values becomes ?2.
            out_.serial_input = -1;
            out_.serial_literal = 0;
            out_.serial_param = next_param_++;
            s += " ?" + std::to_string(out_.serial_param) + " ,";
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// 4. Statements
// ---------------------------------------------------------------------------------------------

void Translator::select() {
    collect_tables();
    mark_comparisons();
    // INTO TEMP name [WITH NO LOG] at the end, outside any parentheses.
    std::size_t end = t_.size() - 1;  // the End token
    // An INTO inside parentheses is not taken for the statement's own clause.
    int depth = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (is_punct(t_[i], "(")) ++depth;
        if (is_punct(t_[i], ")")) --depth;
        if (depth != 0 || !is(t_[i], "into")) continue;
        if (!is(at(i + 1), "temp") || at(i + 2).kind != Tok::Ident)
            return (void)fail(err::kSyntax, "into");
        std::size_t tail = i + 3;
        if (is(at(tail), "with") && is(at(tail + 1), "no") && is(at(tail + 2), "log")) tail += 3;
        if (at(tail).kind != Tok::End) return (void)fail(err::kSyntax, at(tail).text);
        out_.kind = Kind::SelectIntoTemp;
        out_.target = at(i + 2).text;
        // The text for SQLite stops before INTO, leaving a plain SELECT whose rows fill the table
        // named in target.
        end = i;
        break;
    }
    out_.sqlite = emit(0, end);
}

void Translator::insert() {
    if (!is(at(1), "into") || at(2).kind != Tok::Ident) return (void)fail(err::kSyntax, at(1).text);
    out_.kind = Kind::Insert;
    out_.target = at(2).text;
    collect_tables();
    // An unknown target is missing from tables_, and the first entry could then be a table of the
    // SELECT part. Comparing the names catches that case, which a test for an empty list alone
    // would let through.
    if (tables_.empty() || tables_.front().alias != out_.target)
        return (void)fail(err::kTableNotFound, out_.target);
    mark_insert();
    mark_comparisons();
    if (out_.error != 0) return;
    out_.sqlite = emit(0, t_.size());
}

// The engine refuses a SMALLINT or INTEGER value out of its type's range, however it is stored
// (a bound value, a literal, an expression, a row copied from another table): the named check
// becomes kSmallIntTooLarge or kValueTooLarge (the smallest value of each type is its NULL).
std::string range_check(const Column& c) {
    const char* type = c.type == Type::SmallInt  ? "smallint"
                       : c.type == Type::Integer ? "integer"
                                                 : nullptr;
    if (type == nullptr) return {};
    const char* limit = c.type == Type::SmallInt ? "32767" : "2147483647";
    // For a SMALLINT column qty this adds CONSTRAINT "smallint_qty" CHECK ("qty" BETWEEN -32767
    // AND 32767). The name carries type and column, so a failed check can be traced to both. A
    // NULL passes, since SQLite refuses a row when the check is false, not when it is NULL.
    return std::string(" CONSTRAINT \"") + type + "_" + c.name + "\" CHECK (\"" + c.name +
           "\" BETWEEN -" + limit + " AND " + limit + ")";
}

// CREATE [TEMP] TABLE name ( column type [NOT NULL], ... ) [WITH NO LOG]
void Translator::create_table() {
    std::size_t i = 1;
    if (is(at(i), "temp")) {
        out_.temp = true;
        ++i;
    }
    // run() has already seen "table" at this place, so it is skipped without a test.
    ++i;  // "table"
    if (at(i).kind != Tok::Ident) return (void)fail(err::kSyntax, at(i).text);
    out_.kind = Kind::CreateTable;
    out_.target = at(i).text;
    if (out_.target.size() > 18) return (void)fail(err::kSyntax, out_.target);
    ++i;
    if (!is_punct(at(i), "(")) return (void)fail(err::kSyntax, at(i).text);
    ++i;
    std::string ddl;
    for (;;) {
        if (at(i).kind != Tok::Ident) return (void)fail(err::kSyntax, at(i).text);
        Column c;
        c.name = at(i).text;
        if (c.name.size() > 18) return (void)fail(err::kSyntax, c.name);
        // Names are already in lower case, so Name and name count as duplicates.
        for (const Column& other : out_.columns)
            if (other.name == c.name) return (void)fail(err::kSyntax, c.name);
        const std::string type = at(i + 1).text;
        i += 2;
        std::vector<int> args;
        if (is_punct(at(i), "(")) {
            ++i;
            while (at(i).kind == Tok::Number) {
                int v = 0;
                auto r =
                    std::from_chars(at(i).text.data(), at(i).text.data() + at(i).text.size(), v);
                if (r.ec != std::errc{}) return (void)fail(err::kSyntax, at(i).text);
                args.push_back(v);
                ++i;
                if (!is_punct(at(i), ",")) break;
                ++i;
            }
            if (!is_punct(at(i), ")")) return (void)fail(err::kSyntax, at(i).text);
            ++i;
        }
        if (type == "char" || type == "character") {
            c.type = Type::Char;
            // Plain CHAR means CHAR(1).
            c.width = args.empty() ? 1 : args[0];
            if (args.size() > 1 || c.width < 1 || c.width > 32767)
                return (void)fail(err::kSyntax, type);
        } else if (type == "smallint") {
            c.type = Type::SmallInt;
        } else if (type == "integer" || type == "int") {
            c.type = Type::Integer;
        } else if (type == "serial") {
            c.type = Type::Serial;
            // SERIAL may stand in the first column alone, the one place where mark_insert looks
            // for it.
            if (!out_.columns.empty()) return (void)fail(err::kSyntax, "serial");
        } else if (type == "date") {
            c.type = Type::Date;
        } else if (type == "decimal" || type == "dec" || type == "numeric" || type == "money") {
            c.type = Type::Decimal;
            // The defaults give DECIMAL as DECIMAL(16) floating, DECIMAL(8) as floating with
            // precision 8, and MONEY as DECIMAL(16,2). A scale of -1 passes the test below, while
            // DECIMAL(4, 6) fails it.
            c.precision = args.empty() ? 16 : args[0];
            c.decimal_scale = args.size() > 1 ? args[1] : (type == "money" ? 2 : -1);
            if (c.precision < 1 || c.precision > 32 || c.decimal_scale > c.precision)
                return (void)fail(err::kSyntax, type);
        } else {
            return (void)fail(err::kSyntax, type);
        }
        if (!args.empty() && c.type != Type::Char && c.type != Type::Decimal &&
            c.type != Type::Serial)
            return (void)fail(err::kSyntax, type);
        if (is(at(i), "not") && is(at(i + 1), "null")) {
            c.not_null = true;
            i += 2;
        }
        if (!ddl.empty()) ddl += ", ";
        ddl += "\"" + c.name + "\" " + declared_type(c);
        // SQLite's RTRIM collation ignores trailing blanks, so 'ab' equals 'ab  ' in comparisons,
        // as the dialect expects of CHAR columns.
        if (c.type == Type::Char) ddl += " COLLATE RTRIM";
        if (c.not_null) ddl += " NOT NULL";
        ddl += range_check(c);
        // The parsed column is kept beside the SQL text, because a declared type alone does not
        // tell that a column is NOT NULL.
        out_.columns.push_back(c);
        if (is_punct(at(i), ",")) {
            ++i;
            continue;
        }
        if (is_punct(at(i), ")")) break;
        return (void)fail(err::kSyntax, at(i).text);
    }
    ++i;
    if (is(at(i), "with") && is(at(i + 1), "no") && is(at(i + 2), "log")) i += 3;
    if (at(i).kind != Tok::End) return (void)fail(err::kSyntax, at(i).text);
    out_.sqlite = std::string("CREATE ") + (out_.temp ? "TEMP " : "") + "TABLE \"" + out_.target +
                  "\" (" + ddl + ")";
}

// CREATE [UNIQUE | DISTINCT] [CLUSTER] INDEX name ON table ( column [ASC | DESC], ... )
void Translator::create_index() {
    std::size_t i = 1;
    bool unique = false;
    if (is(at(i), "unique") || is(at(i), "distinct")) {
        unique = true;
        ++i;
    }
    if (is(at(i), "cluster")) ++i;
    // Checks the five tokens from INDEX to "(" in one test, so the reads at i + 1 and i + 3 below
    // and the jump of 5 to the first column rest on known ground. Any CREATE of something other
    // than a table, such as a view, also ends here with a syntax error.
    if (!is(at(i), "index") || at(i + 1).kind != Tok::Ident || !is(at(i + 2), "on") ||
        at(i + 3).kind != Tok::Ident || !is_punct(at(i + 4), "("))
        return (void)fail(err::kSyntax, at(i).text);
    out_.kind = Kind::CreateIndex;
    out_.target = at(i + 3).text;
    const std::string name = at(i + 1).text;
    if (schema_.find_table(out_.target) == nullptr)
        return (void)fail(err::kTableNotFound, out_.target);
    const Table* table = schema_.find_table(out_.target);
    std::string cols;
    i += 5;
    for (;;) {
        if (at(i).kind != Tok::Ident) return (void)fail(err::kSyntax, at(i).text);
        if (table->find(at(i).text) == nullptr) return (void)fail(err::kColumnNotFound, at(i).text);
        if (!cols.empty()) cols += ", ";
        cols += "\"" + at(i).text + "\"";
        ++i;
        // The direction follows the column's name unquoted, and i++ steps over it so that the
        // comma or ")" is next.
        if (is(at(i), "asc") || is(at(i), "desc")) cols += " " + at(i++).text;
        if (is_punct(at(i), ",")) {
            ++i;
            continue;
        }
        if (is_punct(at(i), ")")) break;
        return (void)fail(err::kSyntax, at(i).text);
    }
    if (at(i + 1).kind != Tok::End) return (void)fail(err::kSyntax, at(i + 1).text);
    out_.sqlite = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX \"" + name +
                  "\" ON \"" + out_.target + "\" (" + cols + ")";
}

void Translator::drop() {
    if (at(2).kind != Tok::Ident || at(3).kind != Tok::End)
        return (void)fail(err::kSyntax, at(1).text);
    out_.target = at(2).text;
    if (is(at(1), "table")) {
        // No SQL text is written for a table; the caller has the kind and the target to act on.
        out_.kind = Kind::DropTable;
    } else if (is(at(1), "index")) {
        out_.kind = Kind::DropIndex;
        out_.sqlite = "DROP INDEX \"" + out_.target + "\"";
    } else {
        fail(err::kSyntax, at(1).text);
    }
}

void Translator::run() {
    const Token& first = at(0);
    if (is(first, "select")) {
        out_.kind = Kind::Select;
        select();
    } else if (is(first, "insert")) {
        insert();
    } else if (is(first, "update") || is(first, "delete")) {
        out_.kind = is(first, "update") ? Kind::Update : Kind::Delete;
        // The table's name follows UPDATE directly, but comes after FROM in a DELETE.
        const std::size_t name = is(first, "update") ? 1 : 2;
        if (is(first, "delete") && !is(at(1), "from")) return (void)fail(err::kSyntax, at(1).text);
        if (at(name).kind != Tok::Ident) return (void)fail(err::kSyntax, at(name).text);
        out_.target = at(name).text;
        collect_tables();
        if (tables_.empty()) return (void)fail(err::kTableNotFound, out_.target);
        // This order is needed: the "=" of a SET looks like a comparison, and mark() keeps the
        // stored meaning only when it has been noted first.
        if (out_.kind == Kind::Update) mark_update();
        mark_comparisons();
        if (out_.error != 0) return;
        out_.sqlite = emit(0, t_.size());
    } else if (is(first, "create")) {
        if (is(at(1), "table") || (is(at(1), "temp") && is(at(2), "table")))
            create_table();
        else
            create_index();
    } else if (is(first, "drop")) {
        drop();
    } else if (is(first, "database")) {
        if (at(1).kind != Tok::Ident && at(1).kind != Tok::String)
            return (void)fail(err::kSyntax, "database");
        std::size_t next = 2;
        if (is(at(next), "exclusive")) ++next;
        if (at(next).kind != Tok::End) return (void)fail(err::kSyntax, at(next).text);
        out_.kind = Kind::Database;
        // A name written as an identifier arrives in lower case, one written as a string keeps its
        // case.
        out_.database = at(1).text;
    } else if (is(first, "close") && is(at(1), "database") && at(2).kind == Tok::End) {
        out_.kind = Kind::CloseDatabase;
    } else if ((is(first, "begin") || is(first, "commit") || is(first, "rollback")) &&
               (at(1).kind == Tok::End || (is(at(1), "work") && at(2).kind == Tok::End))) {
        // Transaction statements carry their kind alone and leave the SQL text empty.
        out_.kind = is(first, "begin")    ? Kind::Begin
                    : is(first, "commit") ? Kind::Commit
                                          : Kind::Rollback;
    } else {
        fail(err::kSyntax, first.text);
    }
}

}  // namespace

// The entry point: tokenizes, then lets one Translator fill the result. The caller has to look at
// error first, since an empty sqlite is also normal for statements such as BEGIN or DROP TABLE.
Translation translate(std::string_view text, Schema& schema) {
    Translation out;
    std::vector<Token> tokens;
    std::string bad;
    if (!tokenize(text, tokens, bad)) {
        out.error = err::kSyntax;
        out.error_object = bad;
        return out;
    }
    // The End token alone means an empty statement, which is a syntax error without an object to
    // name.
    if (tokens.size() == 1) {
        out.error = err::kSyntax;
        return out;
    }
    Translator translator(std::move(tokens), schema, out);
    translator.run();
    // emit may have written part of the text before or after an error was found; clearing it keeps
    // an incomplete statement from being run.
    if (out.error != 0) out.sqlite.clear();
    return out;
}

// ---------------------------------------------------------------------------------------------
// 5. MATCHES
// ---------------------------------------------------------------------------------------------

namespace {

// One pattern element at p matched against the character c; `next` receives the element after
// it. Elements: "?", "[...]", "\x", or a character.
bool element_matches(std::string_view pat, std::size_t p, char c, std::size_t& next) {
    // The caller makes sure that p lies inside the pattern. "*" is not handled here, because it is
    // the one element that does not take exactly one character.
    const char e = pat[p];
    if (e == '?') {
        next = p + 1;
        return true;
    }
    // "\*" matches a star and nothing else. A backslash that ends the pattern has nothing to
    // escape and falls through to stand for itself.
    if (e == '\\' && p + 1 < pat.size()) {
        next = p + 2;
        return pat[p + 1] == c;
    }
    if (e == '[') {
        std::size_t q = p + 1;
        bool negate = false;
        if (q < pat.size() && pat[q] == '^') {
            negate = true;
            ++q;
        }
        bool found = false;
        bool first = true;
        // A "]" directly after "[" or "[^" is a member and not the end: "[]a]" matches "]" or "a".
        while (q < pat.size() && (pat[q] != ']' || first)) {
            first = false;
            char lo = pat[q];
            if (lo == '\\' && q + 1 < pat.size()) lo = pat[++q];
            char hi = lo;
            // A "-" makes a range when a character other than "]" follows it. In "[a-c]" lo is a
            // and hi is c; in "[a-]" the "-" is a plain member.
            if (q + 2 < pat.size() && pat[q + 1] == '-' && pat[q + 2] != ']') {
                hi = pat[q + 2];
                if (hi == '\\' && q + 3 < pat.size()) {
                    hi = pat[q + 3];
                    // One extra step for the backslash of an escaped upper end, so that the q += 2
                    // below lands on the character itself.
                    ++q;
                }
                q += 2;
            }
            // Compared as unsigned bytes, because bytes above 127 would sort before the letters
            // where char is signed. A range written backwards, such as "[c-a]", holds nothing.
            if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
                found = true;
            ++q;
        }
        if (q < pat.size()) {  // the closing "]"
            next = q + 1;
            return found != negate;
        }
        // No closing bracket: the "[" stands for itself.
    }
    // For "[ab" this matches a "[" and goes on with "ab" as ordinary characters.
    next = p + 1;
    return e == c;
}

}  // namespace

// Trailing blanks count on neither side, so the padding of a CHAR value cannot change the result.
bool matches(std::string_view value, std::string_view pattern) {
    value = ascii::trimmed_right(value);
    std::size_t keep = ascii::trimmed_right(pattern).size();
    // An escaped blank at the end goes with the blanks (the value has lost its own).
    std::size_t slashes = 0;
    while (slashes < keep && pattern[keep - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1 && keep < pattern.size()) --keep;
    pattern = pattern.substr(0, keep);

    // Greedy walk that goes back to the last "*" on a mismatch: every other element matches
    // exactly one character, so this finds a match whenever there is one, in O(n × m).
    std::size_t s = 0, p = 0;
    // star_p is the element after the last "*", and star_s the place in the value where that star
    // currently stops; npos means that no star has been met.
    std::size_t star_p = std::string_view::npos, star_s = 0;
    while (s < value.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_s = s;
            if (p == pattern.size()) return true;  // a last "*" takes the rest of the value
            continue;
        }
        std::size_t next = 0;
        if (p < pattern.size() && element_matches(pattern, p, value[s], next)) {
            p = next;
            ++s;
            continue;
        }
        // Without a star there is nothing to lengthen, so the mismatch is final.
        if (star_p == std::string_view::npos) return false;
        // Lets the last star take one more character and tries again. For "aab" against "*ab" the
        // first try fails at the second a; the star then takes the first a, and "ab" matches the
        // rest.
        p = star_p;
        s = ++star_s;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The value is used up, so whatever is left of the pattern may be stars alone. An empty value
    // therefore matches "" and "*" but not "?".
    return p == pattern.size();
}

}  // namespace sql::detail
