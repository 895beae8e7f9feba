// The document part of the demo generator: for each of the seven document types the rows of
// its table, the page files on the optical disks, and the form overlays; then the disk
// catalogue and the jukebox.
//
// Per type the demo holds
//   - a bulk run of 300 documents whose key begins with "1" (one query lists 250 of them);
//   - a dozen documents for small queries, keys beginning with "2", spread over the disks
//     (one filed twice under the same key, some with NULL columns, some whose first page line
//     carries the application code, one of 18 pages);
//   - documents of sequence number 2 (keys beginning with "3"), and for general reports also
//     of sequence number 3, which the general-report query lists with the others.
// The general reports hold one report of 1,750 pages in a page file of its own.
//
// The disks: ARCHIVE0001 in drive E (catalogued in no jukebox), ARCHIVE0002 in drive F (not
// catalogued), JUKEBOX0001 and JUKEBOX0002 in the jukebox on drive J (a directory per disk,
// named by the label in 8.3 form), and OFFLINE0001, catalogued but in no drive: it waits beside
// the empty removable drive G until a user moves it in.
//
// Divisions:
//   1. Random numbers, names and dates
//   2. Page files: plain and compressed
//   3. Printed forms
//   4. The documents of one type
//   5. Overlays, catalogue and jukebox
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "doctypes/types/records.h"
#include "platform/ascii/ascii.h"
#include "platform/sql/sql.h"
#include "tools/mkdemo/installation.h"
#include "tools/mkdemo/mkdemo.h"

namespace mkdemo {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// 1. Random numbers, names and dates
// ---------------------------------------------------------------------------------------------

// A small generator of our own, so that every build makes the same demo.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 12> kCompanies{
    "ACME SUPPLY CO", "BAYSIDE LUMBER",      "CENTRAL OFFICE MART", "DELTA FREIGHT LINES",
    "EAGLE HARDWARE", "FIRST STREET DELI",   "GRANITE PAVING INC",  "HARBOR MARINE SVC",
    "IRONWOOD FARMS", "JUNCTION AUTO PARTS", "KESTREL PRINTING",    "LAKEVIEW DENTAL"};
constexpr std::array<std::string_view, 10> kPeople{
    "MARY JOHNSON",   "ROBERT BROWN",  "LINDA GARCIA", "JAMES MILLER", "PATRICIA DAVIS",
    "MICHAEL WILSON", "BARBARA MOORE", "DAVID TAYLOR", "SUSAN THOMAS", "RICHARD WHITE"};
constexpr std::array<std::string_view, 6> kReports{
    "GENERAL LEDGER DETAIL", "TRIAL BALANCE",    "ACCOUNTS RECEIVABLE AGING",
    "CASH RECEIPTS JOURNAL", "PAYROLL REGISTER", "FIXED ASSET SCHEDULE"};
constexpr std::array<std::string_view, 8> kItems{
    "OFFICE CHAIR, BLACK", "COPY PAPER, 10 REAMS", "TONER CARTRIDGE", "FILE CABINET, 4 DRAWER",
    "DESK LAMP",           "SHIPPING LABELS",      "FOLDING TABLE",   "WHITEBOARD MARKERS"};

// The bulk run of report pages all belong to one report, so that one query finds them.
constexpr std::string_view kBulkReport = "MONTH END SUMMARY";

sql::Date day(int year, int month, int d) { return sql::Date::from_ymd(year, month, d); }

std::string padded_number(int n, int digits) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(digits > static_cast<int>(s.size())
                                                    ? digits - static_cast<int>(s.size())
                                                    : 0),
                       '0') +
           s;
}

std::string date_text(sql::Date d) {
    const sql::Date::Ymd y = d.to_ymd();
    return padded_number(y.month, 2) + "/" + padded_number(y.day, 2) + "/" + std::to_string(y.year);
}

// ---------------------------------------------------------------------------------------------
// 2. Page files
// ---------------------------------------------------------------------------------------------

using Page = std::vector<std::string>;  // lines without their ends

// One page file being filled with the pages of one or more documents.
class PageFile {
public:
    PageFile(fs::path host_path, bool compressed)
        : path_(std::move(host_path)), compressed_(compressed) {}

    // Appends a document's pages; returns the page (from 1) at which it begins.
    int add(const std::vector<Page>& pages) {
        const int first = pages_ + 1;
        for (const Page& p : pages) {
            for (const std::string& line : p) put_line(line);
            put_line("\f");  // the form-feed line ends the page
            ++pages_;
        }
        return first;
    }
    int pages() const { return pages_; }
    void write() const {
        fs::create_directories(path_.parent_path());
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(data_.data(), static_cast<std::streamsize>(data_.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + path_.string());
    }

private:
    void put_line(const std::string& line) {
        if (!compressed_) {
            data_ += line;
        } else {
            // Runs of three or more blanks become 0 and a count; 26 and 32 blanks use the
            // short counts 0 and 255 that the format gives them.
            for (std::size_t i = 0; i < line.size();) {
                if (line[i] != ' ') {
                    data_ += line[i++];
                    continue;
                }
                std::size_t run = 0;
                while (i + run < line.size() && line[i + run] == ' ') ++run;
                if (run < 3) {
                    data_.append(run, ' ');
                } else {
                    for (std::size_t left = run; left > 0;) {
                        std::size_t n = left > 254 ? 254 : left;
                        // Counts that read like a line feed, form feed or carriage return are
                        // avoided, so that a scan for line ends never stops inside a run.
                        if (n == 10 || n == 12 || n == 13) --n;
                        data_ += '\0';
                        data_ += n == 26 ? '\0' : n == 32 ? '\xFF' : static_cast<char>(n);
                        left -= n;
                        if (left == 1) {
                            data_ += ' ';
                            left = 0;
                        }
                    }
                }
                i += run;
            }
        }
        data_ += "\r\n";
    }

    fs::path path_;
    bool compressed_;
    std::string data_;
    int pages_ = 0;
};

// One optical disk of the demo: its label and the host directory that is its root.
struct Disk {
    std::string_view label;
    fs::path root;
};

// ---------------------------------------------------------------------------------------------
// 3. Printed forms
// ---------------------------------------------------------------------------------------------
// Each type's overlay is its printed form: rules, boxes and captions, with blank room exactly
// where the page text puts the values, as a scanned archive holds them. The page text of every
// document is laid out on the same plan, so that each composed page reads as a filled-in form;
// the generator checks that no value of any page lands on a printed character.

// clang-format off
constexpr int kFormWidth = 80;  // characters a form line holds, its line end not counted
constexpr int kFormLines = 66;  // lines of a form
constexpr int kItemRows  = 42;  // rows of the item table
// clang-format on

// Columns of the item table: a separator, the first column of its values, their width.
struct ItemColumn {
    int bar;    // the '|' left of the column
    int from;   // first column of the values
    int width;  // characters of the values
};
// clang-format off
constexpr std::array<ItemColumn, 4> kItemColumns{{
    {0,   2,  9},   // quantity, or a ledger reference
    {11, 13, 30},   // description
    {43, 45, 14},   // unit price (right-aligned)
    {60, 62, 16},   // amount (right-aligned)
}};
// clang-format on

// Words of a column name as the form's caption says them.
// clang-format off
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kCaptionWords{{
    {"cust", "CUSTOMER"}, {"numb", "NUMBER"},   {"inv", "INVOICE"},  {"chk", "CHECK"},
    {"acct", "ACCOUNT"},  {"rpt", "REPORT"},    {"po", "P.O."},      {"vend", "VENDOR"},
    {"stmt", "STATEMENT"},{"apprv", "APPROVED"},{"pay2name", "PAY TO THE ORDER OF"},
    {"pnumber", "PATIENT NUMBER"}, {"pname", "PATIENT NAME"}, {"no", "NUMBER"},
}};
// The form's title and the captions of its item table, by type.
struct FormText {
    std::string_view type_code;
    std::string_view title;
    std::array<std::string_view, 4> items;
};
constexpr std::array<FormText, 7> kFormTexts{{
    {"INV", "I N V O I C E",               {"QTY", "DESCRIPTION", "UNIT PRICE", "AMOUNT"}},
    {"CHK", "C H E C K   S T U B",         {"QTY", "INVOICE ITEM PAID", "UNIT PRICE", "AMOUNT"}},
    {"GRP", "G E N E R A L   L E D G E R", {"REF NO", "ENTRY", "", "AMOUNT"}},
    {"PO",  "P U R C H A S E   O R D E R", {"QTY", "ITEM ORDERED", "UNIT PRICE", "AMOUNT"}},
    {"RPT", "R E P O R T   P A G E",       {"QTY", "LINE ITEM", "UNIT PRICE", "AMOUNT"}},
    {"STM", "S T A T E M E N T",           {"QTY", "CHARGE", "UNIT PRICE", "AMOUNT"}},
    {"UB8", "U B - 8 2   C L A I M",       {"UNITS", "SERVICE", "RATE", "CHARGES"}},
}};
// clang-format on

// The caption of a column: its words in capitals, the short ones spelt out.
std::string caption_of(std::string_view name) {
    std::string out;
    std::size_t i = 0;
    while (i <= name.size()) {
        const std::size_t end = std::min(name.find('_', i), name.size());
        const std::string_view word = name.substr(i, end - i);
        std::string spelt = ascii::upper(word);
        for (const auto& [short_word, long_word] : kCaptionWords)
            if (word == short_word) spelt = long_word;
        out += (out.empty() ? "" : " ") + spelt;
        i = end + 1;
    }
    return out;
}

// Lines of text that grow as characters are placed on them.
class Canvas {
public:
    explicit Canvas(int lines = 0) : lines_(static_cast<std::size_t>(lines)) {}
    void put(int row, int col, std::string_view text) {
        if (row >= static_cast<int>(lines_.size()))
            lines_.resize(static_cast<std::size_t>(row) + 1);
        std::string& line = lines_[static_cast<std::size_t>(row)];
        if (line.size() < static_cast<std::size_t>(col) + text.size())
            line.resize(static_cast<std::size_t>(col) + text.size(), ' ');
        line.replace(static_cast<std::size_t>(col), text.size(), text);
    }
    // A value right-aligned in `width` columns from `col`.
    void put_right(int row, int col, int width, std::string_view text) {
        put(row, col + width - static_cast<int>(text.size()), text);
    }
    std::vector<std::string>& lines() { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Where the values of a type's page go on its form, and the form itself.
struct FormPlan {
    std::vector<std::string> overlay;           // kFormLines lines of kFormWidth characters
    std::vector<std::pair<int, int>> field_at;  // (row, column) of each own column's value
    int items_row;                              // first row of the item table
    int page_row;                               // the row of "Page ... of ..."
    static constexpr int kPageCol = 8;          // the page's number
    static constexpr int kTotalCol = 17;        // the document's page count
};

// The value of a page placed on `canvas` must fall on blanks of the form: true when it does.
bool fits_form(const std::vector<std::string>& page, const std::vector<std::string>& form) {
    for (std::size_t r = 0; r < page.size(); ++r)
        for (std::size_t c = 0; c < page[r].size(); ++c) {
            const unsigned char ch = static_cast<unsigned char>(page[r][c]);
            if (ch <= 0x20 || ch >= 0x7F) continue;
            if (r >= form.size() || c >= form[r].size() || form[r][c] != ' ') return false;
        }
    return true;
}

// The form of a type: letterhead and title, one box per own column (two to a row, a long value
// across the whole row), the item table and the page line.
FormPlan plan_form(const DocType& t, std::string_view subtitle) {
    const FormText* text = &kFormTexts[0];
    for (const FormText& f : kFormTexts)
        if (f.type_code == t.type_code) text = &f;
    FormPlan plan;
    Canvas form(kFormLines);
    const std::string rule = "+" + std::string(kFormWidth - 2, '-') + "+";
    const std::string open = "|" + std::string(kFormWidth - 2, ' ') + "|";
    for (int r = 0; r < kFormLines; ++r) form.put(r, 0, open);
    form.put(0, 0, rule);
    form.put(1, 2, "QUORVANE SUPPLY CORPORATION");
    form.put(1, kFormWidth - 3 - static_cast<int>(text->title.size()), text->title);
    form.put(2, 2, "100 Harbor Way, Springfield");
    form.put(2, kFormWidth - 3 - static_cast<int>(subtitle.size()), subtitle);
    form.put(3, 0, rule);

    // The boxes: caption on the first row, the value on the second, a rule under them.
    int row = 4;
    const std::size_t n = t.own_columns.size();
    plan.field_at.assign(n, {0, 0});
    for (std::size_t k = 0; k < n;) {
        const bool wide = t.own_columns[k].width > 30 || k + 1 == n;
        form.put(row, 2, caption_of(t.own_columns[k].name));
        plan.field_at[k] = {row + 1, 3};
        if (!wide && t.own_columns[k + 1].width <= 30) {
            form.put(row, 39, "|");
            form.put(row + 1, 39, "|");
            form.put(row, 41, caption_of(t.own_columns[k + 1].name));
            plan.field_at[k + 1] = {row + 1, 42};
            form.put(row + 2, 0, rule);
            form.put(row + 2, 39, "+");
            k += 2;
        } else {
            form.put(row + 2, 0, rule);
            k += 1;
        }
        row += 3;
    }

    // The item table.
    for (std::size_t c = 0; c < kItemColumns.size(); ++c) {
        const ItemColumn& col = kItemColumns[c];
        const std::string_view caption = text->items[c];
        if (c < 2)
            form.put(row, col.from, caption);
        else
            form.put_right(row, col.from, col.width, caption);
    }
    form.put(row + 1, 0, rule);
    plan.items_row = row + 2;
    for (int r = row; r < plan.items_row + kItemRows; ++r)
        for (const ItemColumn& col : kItemColumns)
            if (col.bar > 0) form.put(r, col.bar, r == row + 1 ? "+" : "|");
    row = plan.items_row + kItemRows;
    form.put(row, 0, rule);
    for (const ItemColumn& col : kItemColumns)
        if (col.bar > 0) form.put(row, col.bar, "+");
    plan.page_row = row + 1;
    form.put(plan.page_row, 2, "Page");
    form.put(plan.page_row, 14, "of");
    form.put(plan.page_row, kFormWidth - 28, "Quorvane Document Archive");
    form.put(plan.page_row + 1, 0, rule);
    plan.overlay = std::move(form.lines());
    plan.overlay.resize(kFormLines, open);
    if (plan.page_row + 1 >= kFormLines)
        throw std::runtime_error("the form of " + std::string(t.type_code) + " is too long");
    return plan;
}

// The page lines of a canvas, trailing blanks cut.
Page page_lines(Canvas& canvas) {
    Page page;
    for (std::string& line : canvas.lines()) {
        page.emplace_back(ascii::trimmed_right(line));
    }
    return page;
}

// ---------------------------------------------------------------------------------------------
// 4. The documents of one type
// ---------------------------------------------------------------------------------------------

// What the generator needs beside the type record.
struct DemoType {
    const DocType* type;
    std::string_view app_code;  // the application of sequence number 1
    std::string_view dir;       // od_dir of its page files (6 characters: note key = file name)
    char file_letter;
    bool compressed;
};

// clang-format off
const std::array<DemoType, 7> kDemoTypes{{
    {&doctypes::kInv, "INVOICES",    "INV001", 'I', false},
    {&doctypes::kChk, "CHECKS",      "CHK001", 'C', false},
    {&doctypes::kGrp, "GENREPORTS",  "GRP001", 'G', false},
    {&doctypes::kPo,  "PURCHORDERS", "POR001", 'P', false},
    {&doctypes::kRpt, "RPTPAGES",    "RPT001", 'R', false},
    {&doctypes::kStm, "STATEMENTS",  "STM001", 'S', true},
    {&doctypes::kUb8, "UB82CLAIMS",  "UB8001", 'U', false},
}};
// clang-format on

// The kinds of documents of a type (see the head of the file).
enum class Kind { Bulk, Few, OtherSeq };

struct Doc {
    std::vector<sql::Value> own;     // the own columns' values
    std::vector<std::string> shown;  // the same as page text, "" for NULL
    std::int16_t seq = 1;
    int pages = 1;
    bool header = false;  // first line carries the application code
    sql::Date filed;
};

class TypeBuilder {
public:
    TypeBuilder(const DemoType& demo, const std::vector<Disk>& disks, Random& random)
        : demo_(demo), t_(*demo.type), disks_(disks), random_(random) {}

    void build() {
        const std::string insert = insert_text();
        // Bulk: 300 documents on ARCHIVE0001, 25 to a page file.
        for (int i = 1; i <= 300; ++i) {
            Doc d = make(Kind::Bulk, i);
            d.pages = 1 + random_.below(3);
            place(d, disks_[0], (i - 1) / 25 + 1, insert);
        }
        // Small queries: over every disk, one filed twice, some NULLs and headers, one long.
        for (int i = 1; i <= 12; ++i) {
            Doc d = make(Kind::Few, i);
            d.pages = i == 5 ? 18 : 1 + random_.below(4);
            d.header = i % 3 == 0;
            if (i % 4 == 2) make_null(d);
            const Disk& disk =
                disks_[static_cast<std::size_t>(i % static_cast<int>(disks_.size()))];
            place(d, disk, 20 + i % 2, insert);
            if (i == 7) {  // the same key filed again a month later, on another disk
                Doc again = d;
                again.filed = sql::Date{d.filed.day + 30};
                again.header = !d.header;
                place(again, disks_[1], 22, insert);
            }
        }
        // Other sequence numbers: GRP shows them in its list, the others never do.
        const int seqs = t_.seq_condition ? 1 : 2;
        for (int s = 0; s < seqs; ++s) {
            for (int i = 1; i <= 15; ++i) {
                Doc d = make(Kind::OtherSeq, s * 15 + i);
                d.seq = static_cast<std::int16_t>(2 + s);
                place(d, disks_[1], 30 + s, insert);
            }
        }
        if (t_.type_code == "GRP") long_report(insert);
        for (auto& [name, file] : files_) file.write();
    }

private:
    std::string insert_text() const {
        std::string text = "insert into " + std::string(t_.doc_table) + " values (";
        const std::size_t columns = t_.own_columns.size() + 9;  // the frame of every document row
        for (std::size_t k = 0; k < columns; ++k) text += k ? ", ?" : "?";
        return text + ")";
    }

    // The own columns of document i of a kind.
    Doc make(Kind kind, int i) {
        Doc d;
        const int prefix = kind == Kind::Bulk ? 1 : kind == Kind::Few ? 2 : 3;
        const int base_year = kind == Kind::Bulk ? 1991 : 1992;
        const sql::Date date{day(base_year, 1, 2).day + i * (kind == Kind::Bulk ? 1 : 9)};
        d.filed = sql::Date{date.day + 10 + random_.below(20)};
        const std::size_t key = key_column();
        for (std::size_t k = 0; k < t_.own_columns.size(); ++k) {
            const DocColumn& c = t_.own_columns[k];
            const std::string_view n = c.name;
            sql::Value v;
            if (k == key && c.type == sql::Type::Char) {
                v = sql::Value::char_of(std::to_string(prefix) + padded_number(i, 5), c.width);
            } else if (k == key) {
                v = sql::Value(static_cast<std::int32_t>(prefix * 100000 + i));
            } else if (n == "page_no") {
                v = sql::Value(static_cast<std::int32_t>(kind == Kind::Bulk ? i : i % 4 + 1));
            } else if (n == "report_name") {
                const bool bulk_report = kind == Kind::Bulk && t_.type_code == "RPT";
                v = sql::Value::char_of(bulk_report ? kBulkReport : random_.pick(kReports),
                                        c.width);
            } else if (n == "pname" || n == "contact") {
                v = sql::Value::char_of(random_.pick(kPeople), c.width);
            } else if (n.find("name") != std::string_view::npos) {
                v = sql::Value::char_of(random_.pick(kCompanies), c.width);
            } else if (c.type == sql::Type::Char) {
                v = sql::Value::char_of(std::string(1, ascii::upper(n[0])) +
                                            padded_number(1000 + random_.below(9000), 5),
                                        c.width);
            } else if (c.type == sql::Type::Date) {
                v = sql::Value(n == "thru_date" || n == "apprv_date" ? sql::Date{date.day + 5}
                                                                     : date);
            } else if (c.type == sql::Type::Decimal) {
                v = sql::Value(sql::Decimal::from_parts(1000 + random_.below(900000), 2));
            } else {
                v = sql::Value(static_cast<std::int32_t>(i));
            }
            d.own.push_back(v);
        }
        refresh_shown(d);
        return d;
    }

    // The column that tells the kinds apart by its first digit: the first whose name holds
    // "numb" (number, chk_number, acct_numb, po_number, cust_numb, pnumber).
    std::size_t key_column() const {
        for (std::size_t k = 0; k < t_.own_columns.size(); ++k)
            if (t_.own_columns[k].name.find("numb") != std::string_view::npos) return k;
        return 0;
    }

    // Leaves a column NULL that neither the key nor a page lookup uses (the last CHAR one).
    void make_null(Doc& d) const {
        for (std::size_t k = t_.own_columns.size(); k-- > 0;) {
            const DocColumn& c = t_.own_columns[k];
            if (k != key_column() && c.type == sql::Type::Char && c.name != "report_name" &&
                c.name != "cust_name") {
                d.own[k] = sql::Value::null_of(c.type, c.width);
                break;
            }
        }
        refresh_shown(d);
    }

    void refresh_shown(Doc& d) const {
        d.shown.clear();
        for (const sql::Value& v : d.own) {
            if (v.is_null())
                d.shown.emplace_back();
            else if (v.type == sql::Type::Char)
                d.shown.push_back(v.clipped());
            else if (v.type == sql::Type::Date)
                d.shown.push_back(date_text(sql::Date{static_cast<std::int32_t>(v.number)}));
            else if (v.type == sql::Type::Decimal)
                d.shown.push_back(v.decimal.to_string());
            else
                d.shown.push_back(std::to_string(v.number));
        }
    }

    // The pages of a document on its form: the values in their boxes, item lines in the table,
    // the page number; the first page of a document with a header begins with two lines that
    // carry the application code and are not shown.
    std::vector<Page> pages_of(const Doc& d) {
        std::vector<Page> pages;
        for (int p = 1; p <= d.pages; ++p) {
            Canvas canvas;
            for (std::size_t k = 0; k < d.own.size(); ++k)
                canvas.put(plan_.field_at[k].first, plan_.field_at[k].second, d.shown[k]);
            const int items = 5 + random_.below(15);
            for (int k = 0; k < items; ++k) {
                const int qty = 1 + random_.below(20);
                const int cents = 100 + random_.below(50000);
                const int row = plan_.items_row + k;
                char number[32];
                canvas.put_right(row, kItemColumns[0].from, 3, std::to_string(qty));
                canvas.put(row, kItemColumns[1].from, random_.pick(kItems));
                std::snprintf(number, sizeof number, "%d.%02d", cents / 100, cents % 100);
                canvas.put_right(row, kItemColumns[2].from, kItemColumns[2].width, number);
                std::snprintf(number, sizeof number, "%d.%02d", qty * cents / 100,
                              qty * cents % 100);
                canvas.put_right(row, kItemColumns[3].from, kItemColumns[3].width, number);
            }
            put_page_number(canvas, p, d.pages);
            Page page = page_lines(canvas);
            check_fits(page, d);
            if (p == 1 && d.header) {
                page.insert(page.begin(),
                            {std::string(demo_.app_code) + "   " + std::string(t_.type_code) +
                                 " DOCUMENT " + d.shown[0],
                             std::string(60, '=')});
            }
            pages.push_back(std::move(page));
        }
        return pages;
    }

    void put_page_number(Canvas& canvas, int page, int pages) const {
        canvas.put_right(plan_.page_row, FormPlan::kPageCol, 5, std::to_string(page));
        canvas.put_right(plan_.page_row, FormPlan::kTotalCol, 5, std::to_string(pages));
    }
    // Every value must fall on blank room of the form.
    void check_fits(const Page& page, const Doc& d) const {
        if (!fits_form(page, plan_.overlay))
            throw std::runtime_error("a page of " + std::string(t_.type_code) + " document " +
                                     d.shown[0] + " does not fit its form");
    }

    PageFile& file(const Disk& disk, int number, std::string& name) {
        name = std::string(1, demo_.file_letter) + padded_number(number, 7);
        const std::string key = std::string(disk.label) + "/" + name;
        auto it = files_.find(key);
        if (it == files_.end()) {
            const fs::path path = disk.root / std::string(demo_.dir) / (name + ".ODT");
            it = files_.emplace(key, PageFile(path, demo_.compressed)).first;
        }
        return it->second;
    }

    // Writes the document's pages into page file `number` of the disk and inserts its row.
    void place(const Doc& d, const Disk& disk, int number, const std::string& insert) {
        std::string name;
        PageFile& pf = file(disk, number, name);
        const int offset = pf.add(pages_of(d));
        insert_row(d, disk.label, name, offset, d.pages, insert);
    }

    void insert_row(const Doc& d, std::string_view label, const std::string& name, int offset,
                    int pages, const std::string& insert) {
        sql::Inputs in;
        in.push_back(
            sql::Value::char_of(std::string(t_.type_code) + padded_number(++rows_, 8), 12));
        in.push_back(sql::Value(d.seq));
        for (const sql::Value& v : d.own) in.push_back(v);
        in.push_back(sql::Value(label));
        in.push_back(sql::Value(demo_.dir));
        in.push_back(sql::Value(name));
        in.push_back(sql::Value(static_cast<std::int16_t>(offset)));
        if (t_.total_pages_type == sql::Type::Integer)
            in.push_back(sql::Value(static_cast<std::int32_t>(pages)));
        else
            in.push_back(sql::Value(static_cast<std::int16_t>(pages)));
        in.push_back(sql::Value(rows_ % 5 == 0 ? "A " : "  "));
        in.push_back(sql::Value(d.filed));
        if (sql::execute(insert, in) < 0)
            throw std::runtime_error("SQL error " + std::to_string(sql::sqlca.sqlcode) +
                                     " inserting into " + std::string(t_.doc_table));
    }

    // One report of 1,750 pages in a page file of its own, written straight out: the ledger's
    // heading values in their boxes and forty entries a page in the item table.
    void long_report(const std::string& insert) {
        Doc d = make(Kind::Few, 99);
        d.own[0] = sql::Value::char_of("YEAR END GENERAL LEDGER", t_.own_columns[0].width);
        refresh_shown(d);
        const Disk& disk = disks_[0];
        const std::string name = std::string(1, demo_.file_letter) + "LONG001";
        const fs::path path = disk.root / std::string(demo_.dir) / (name + ".ODT");
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        constexpr int kPages = 1750;
        constexpr int kEntries = 40;
        for (int p = 1; p <= kPages; ++p) {
            Canvas canvas;
            for (std::size_t k = 0; k < d.own.size(); ++k)
                canvas.put(plan_.field_at[k].first, plan_.field_at[k].second, d.shown[k]);
            for (int k = 1; k <= kEntries; ++k) {
                const int row = plan_.items_row + k - 1;
                char text[48];
                std::snprintf(text, sizeof text, "%05d-%03d", p, k);
                canvas.put(row, kItemColumns[0].from, text);
                std::snprintf(text, sizeof text, "ENTRY %6d", p * kEntries + k);
                canvas.put(row, kItemColumns[1].from, text);
                std::snprintf(text, sizeof text, "%d.%02d", random_.below(100000),
                              random_.below(100));
                canvas.put_right(row, kItemColumns[3].from, kItemColumns[3].width, text);
            }
            put_page_number(canvas, p, kPages);
            const Page page = page_lines(canvas);
            if (p == 1) check_fits(page, d);
            for (const std::string& line : page) out << line << "\r\n";
            out << "\f\r\n";
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        insert_row(d, disk.label, name, 1, kPages, insert);
    }

    const DemoType& demo_;
    const DocType& t_;
    FormPlan plan_ = plan_form(t_, "");
    const std::vector<Disk>& disks_;
    Random& random_;
    std::map<std::string, PageFile> files_;
    int rows_ = 0;
};

// ---------------------------------------------------------------------------------------------
// 5. Overlays, catalogue and jukebox
// ---------------------------------------------------------------------------------------------

// The overlay of an application: its type's form with the application's title, moved down and
// right by the application's row and column offsets (a branch office's letterhead above it and
// a binding margin at its left), so that the same page texts land in the same boxes.
void write_overlay(const fs::path& file, const DemoApp& app) {
    const DemoType* demo = &kDemoTypes[0];
    for (const DemoType& d : kDemoTypes)
        if (d.app_code == app.code) demo = &d;
    const FormPlan plan = plan_form(*demo->type, app.description);
    const std::string margin(static_cast<std::size_t>(app.col_offset), ' ');
    std::string text;
    for (int r = 0; r < app.row_offset; ++r) {
        std::string line =
            margin + (r == 0 ? "  BRANCH OFFICE COPY - FILE WITH THE BRANCH RECORDS" : "");
        line.resize(margin.size() + kFormWidth, ' ');
        text += line + "\n";
    }
    for (const std::string& line : plan.overlay) text += margin + line + "\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

void run(std::string_view statement, const sql::Inputs& inputs = {}) {
    if (sql::execute(statement, inputs) < 0)
        throw std::runtime_error("SQL error " + std::to_string(sql::sqlca.sqlcode) +
                                 " in: " + std::string(statement));
}

}  // namespace

void add_demo_documents(const Layout& layout) {
    const fs::path jukebox = layout.drive_dir(kJukeboxDrive);
    const std::vector<Disk> disks{
        {"ARCHIVE0001", layout.drive_dir(kDisk1Drive)},
        {"ARCHIVE0002", layout.drive_dir(kDisk2Drive)},
        {"JUKEBOX0001", jukebox / "JUKEBOX0.001"},
        {"JUKEBOX0002", jukebox / "JUKEBOX0.002"},
        // Catalogued but in no drive: the viewer asks for it until it is moved into drive G.
        {"OFFLINE0001", layout.offline_disk()},
    };

    run("begin work");
    Random random(19920115);
    for (const DemoType& demo : kDemoTypes) TypeBuilder(demo, disks, random).build();

    for (const auto& [label, box] :
         {std::pair{"ARCHIVE0001", "N/A"}, std::pair{"JUKEBOX0001", "JUKEBOX1"},
          std::pair{"JUKEBOX0002", "JUKEBOX1"}, std::pair{"OFFLINE0001", "N/A"}})
        run("insert into od_catalog (od_label, jukebox_id) values (?, ?)",
            {sql::Value(label), sql::Value(box)});
    run("insert into jukebox (id, drive) values (?, ?)",
        {sql::Value("JUKEBOX1"), sql::Value(std::string(1, kJukeboxDrive))});
    run("commit work");

    const fs::path overlays = layout.drive_dir(kOverlayDrive) / "QV" / "FRM";
    fs::create_directories(overlays);
    for (const DemoApp& app : kDemoApps)
        write_overlay(overlays / (std::string(app.overlay) + ".FOV"), app);
}

}  // namespace mkdemo
