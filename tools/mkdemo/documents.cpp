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
// named by the label in 8.3 form), and OFFLINE0001, catalogued but in no drive at all.
//
// Divisions:
//   1. Random numbers, names and dates
//   2. Page files: plain and compressed
//   3. The documents of one type
//   4. Overlays, catalogue and jukebox
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "doctypes/types/records.h"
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
    const T& pick(const std::array<T, N>& items) { return items[static_cast<std::size_t>(below(static_cast<int>(N)))]; }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 12> kCompanies{
    "ACME SUPPLY CO",      "BAYSIDE LUMBER",     "CENTRAL OFFICE MART", "DELTA FREIGHT LINES",
    "EAGLE HARDWARE",      "FIRST STREET DELI",  "GRANITE PAVING INC",  "HARBOR MARINE SVC",
    "IRONWOOD FARMS",      "JUNCTION AUTO PARTS", "KESTREL PRINTING",   "LAKEVIEW DENTAL"};
constexpr std::array<std::string_view, 10> kPeople{
    "MARY JOHNSON", "ROBERT BROWN", "LINDA GARCIA", "JAMES MILLER", "PATRICIA DAVIS",
    "MICHAEL WILSON", "BARBARA MOORE", "DAVID TAYLOR", "SUSAN THOMAS", "RICHARD WHITE"};
constexpr std::array<std::string_view, 6> kReports{
    "GENERAL LEDGER DETAIL", "TRIAL BALANCE", "ACCOUNTS RECEIVABLE AGING",
    "CASH RECEIPTS JOURNAL", "PAYROLL REGISTER", "FIXED ASSET SCHEDULE"};
constexpr std::array<std::string_view, 8> kItems{
    "OFFICE CHAIR, BLACK", "COPY PAPER, 10 REAMS", "TONER CARTRIDGE", "FILE CABINET, 4 DRAWER",
    "DESK LAMP", "SHIPPING LABELS", "FOLDING TABLE", "WHITEBOARD MARKERS"};

// The bulk run of report pages all belong to one report, so that one query finds them.
constexpr std::string_view kBulkReport = "MONTH END SUMMARY";

sql::Date day(int year, int month, int d) { return sql::Date::from_ymd(year, month, d); }

std::string padded_number(int n, int digits) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(digits > static_cast<int>(s.size()) ? digits - static_cast<int>(s.size()) : 0), '0') + s;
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
    PageFile(fs::path host_path, bool compressed) : path_(std::move(host_path)), compressed_(compressed) {}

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

    fs::path    path_;
    bool        compressed_;
    std::string data_;
    int         pages_ = 0;
};

// One optical disk of the demo: its label and the host directory that is its root.
struct Disk {
    std::string_view label;
    fs::path         root;
};

// ---------------------------------------------------------------------------------------------
// 3. The documents of one type
// ---------------------------------------------------------------------------------------------

// What the generator needs beside the type record.
struct DemoType {
    const DocType*   type;
    std::string_view app_code;  // the application of sequence number 1
    std::string_view dir;       // od_dir of its page files (6 characters: note key = file name)
    char             file_letter;
    bool             compressed;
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
    std::vector<sql::Value> own;        // the own columns' values
    std::vector<std::string> shown;     // the same as page text, "" for NULL
    std::int16_t             seq = 1;
    int                      pages = 1;
    bool                     header = false;  // first line carries the application code
    sql::Date                filed;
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
            const Disk& disk = disks_[static_cast<std::size_t>(i % static_cast<int>(disks_.size()))];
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
            const DocColumn&       c = t_.own_columns[k];
            const std::string_view n = c.name;
            sql::Value             v;
            if (k == key && c.type == sql::Type::Char) {
                v = sql::Value::char_of(std::to_string(prefix) + padded_number(i, 5), c.width);
            } else if (k == key) {
                v = sql::Value(static_cast<std::int32_t>(prefix * 100000 + i));
            } else if (n == "page_no") {
                v = sql::Value(static_cast<std::int32_t>(kind == Kind::Bulk ? i : i % 4 + 1));
            } else if (n == "report_name") {
                const bool bulk_report = kind == Kind::Bulk && t_.type_code == "RPT";
                v = sql::Value::char_of(bulk_report ? kBulkReport : random_.pick(kReports), c.width);
            } else if (n == "pname" || n == "contact") {
                v = sql::Value::char_of(random_.pick(kPeople), c.width);
            } else if (n.find("name") != std::string_view::npos) {
                v = sql::Value::char_of(random_.pick(kCompanies), c.width);
            } else if (c.type == sql::Type::Char) {
                v = sql::Value::char_of(std::string(1, static_cast<char>(n[0] - 'a' + 'A')) +
                                            padded_number(1000 + random_.below(9000), 5),
                                        c.width);
            } else if (c.type == sql::Type::Date) {
                v = sql::Value(n == "thru_date" || n == "apprv_date" ? sql::Date{date.day + 5} : date);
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
            if (v.is_null()) d.shown.emplace_back();
            else if (v.type == sql::Type::Char) d.shown.push_back(v.clipped());
            else if (v.type == sql::Type::Date) d.shown.push_back(date_text(sql::Date{static_cast<std::int32_t>(v.number)}));
            else if (v.type == sql::Type::Decimal) d.shown.push_back(v.decimal.to_string());
            else d.shown.push_back(std::to_string(v.number));
        }
    }

    // The pages of a document: a head with the document's values, item lines, a page number.
    std::vector<Page> pages_of(const Doc& d) {
        std::vector<Page> pages;
        for (int p = 1; p <= d.pages; ++p) {
            Page page;
            if (p == 1 && d.header) {
                page.push_back(std::string(demo_.app_code) + "   " + std::string(t_.type_code) + " DOCUMENT " + d.shown[0]);
                page.push_back(std::string(60, '='));
            }
            page.push_back("");
            for (std::size_t k = 0; k < d.own.size(); ++k) {
                std::string label(t_.own_columns[k].name);
                for (char& ch : label) ch = ch == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                label.resize(16, ' ');
                page.push_back("    " + label + ": " + d.shown[k]);
            }
            page.push_back("");
            const int items = 5 + random_.below(15);
            for (int k = 1; k <= items; ++k) {
                const int qty = 1 + random_.below(20);
                const int cents = 100 + random_.below(50000);
                char line[120];
                std::snprintf(line, sizeof line, "    %3d   %-28s %10d.%02d %12d.%02d", qty,
                              std::string(random_.pick(kItems)).c_str(), cents / 100, cents % 100,
                              qty * cents / 100, qty * cents % 100);
                page.push_back(line);
            }
            page.push_back("");
            page.push_back(std::string(50, ' ') + "Page " + std::to_string(p) + " of " + std::to_string(d.pages));
            pages.push_back(std::move(page));
        }
        return pages;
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

    void insert_row(const Doc& d, std::string_view label, const std::string& name, int offset, int pages,
                    const std::string& insert) {
        sql::Inputs in;
        in.push_back(sql::Value::char_of(std::string(t_.type_code) + padded_number(++rows_, 8), 12));
        in.push_back(sql::Value(d.seq));
        for (const sql::Value& v : d.own) in.push_back(v);
        in.push_back(sql::Value(label));
        in.push_back(sql::Value(demo_.dir));
        in.push_back(sql::Value(name));
        in.push_back(sql::Value(static_cast<std::int16_t>(offset)));
        if (t_.total_pages_type == sql::Type::Integer) in.push_back(sql::Value(static_cast<std::int32_t>(pages)));
        else in.push_back(sql::Value(static_cast<std::int16_t>(pages)));
        in.push_back(sql::Value(rows_ % 5 == 0 ? "A " : "  "));
        in.push_back(sql::Value(d.filed));
        if (sql::execute(insert, in) < 0)
            throw std::runtime_error("SQL error " + std::to_string(sql::sqlca.sqlcode) + " inserting into " +
                                     std::string(t_.doc_table));
    }

    // One report of 1,750 pages in a page file of its own, written straight out.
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
        for (int p = 1; p <= kPages; ++p) {
            out << "\r\n    YEAR END GENERAL LEDGER" << std::string(30, ' ') << "Page " << p << " of " << kPages << "\r\n\r\n";
            for (int k = 1; k <= 40; ++k) {
                char line[100];
                std::snprintf(line, sizeof line, "    %05d-%03d   ENTRY %6d   %10d.%02d\r\n", p, k, p * 40 + k,
                              random_.below(100000), random_.below(100));
                out << line;
            }
            out << "\f\r\n";
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        insert_row(d, disk.label, name, 1, kPages, insert);
    }

    const DemoType&                 demo_;
    const DocType&                  t_;
    const std::vector<Disk>&        disks_;
    Random&                         random_;
    std::map<std::string, PageFile> files_;
    int                             rows_ = 0;
};

// ---------------------------------------------------------------------------------------------
// 4. Overlays, catalogue and jukebox
// ---------------------------------------------------------------------------------------------

// A printed form's frame: 66 lines of 99 characters and a line end.
void write_overlay(const fs::path& file, std::string_view title) {
    constexpr int kWidth = 99, kLines = 66;
    std::string text;
    for (int r = 0; r < kLines; ++r) {
        std::string line(kWidth, ' ');
        if (r == 0 || r == kLines - 1 || r == 4) {
            line.assign(kWidth, '-');
            line.front() = line.back() = '+';
        } else {
            line.front() = line.back() = '|';
        }
        if (r == 2) {
            const std::string t = std::string(title);
            line.replace(static_cast<std::size_t>((kWidth - static_cast<int>(t.size())) / 2), t.size(), t);
        }
        if (r == kLines - 3) line.replace(3, 27, "Quorvane Document Archive  ");
        text += line + "\n";
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

void run(std::string_view statement, const sql::Inputs& inputs = {}) {
    if (sql::execute(statement, inputs) < 0)
        throw std::runtime_error("SQL error " + std::to_string(sql::sqlca.sqlcode) + " in: " + std::string(statement));
}

}  // namespace

void add_demo_documents(const Layout& layout) {
    const fs::path jukebox = layout.drive_dir(kJukeboxDrive);
    const std::vector<Disk> disks{
        {"ARCHIVE0001", layout.drive_dir(kDisk1Drive)},
        {"ARCHIVE0002", layout.drive_dir(kDisk2Drive)},
        {"JUKEBOX0001", jukebox / "JUKEBOX0.001"},
        {"JUKEBOX0002", jukebox / "JUKEBOX0.002"},
        // Catalogued but in no drive: the viewer asks for it. Its files lie where no drive
        // reaches them, so that a test can "insert" the disk by adding a drive.
        {"OFFLINE0001", layout.root / "offline" / "OFFLINE0001"},
    };

    run("begin work");
    Random random(19920115);
    for (const DemoType& demo : kDemoTypes) TypeBuilder(demo, disks, random).build();

    for (const auto& [label, box] : {std::pair{"ARCHIVE0001", "N/A"}, std::pair{"JUKEBOX0001", "JUKEBOX1"},
                                      std::pair{"JUKEBOX0002", "JUKEBOX1"}, std::pair{"OFFLINE0001", "N/A"}})
        run("insert into od_catalog (od_label, jukebox_id) values (?, ?)", {sql::Value(label), sql::Value(box)});
    run("insert into jukebox (id, drive) values (?, ?)",
        {sql::Value("JUKEBOX1"), sql::Value(std::string(1, kJukeboxDrive))});
    run("commit work");

    const fs::path overlays = layout.drive_dir(kOverlayDrive) / "QV" / "FRM";
    fs::create_directories(overlays);
    for (const DemoApp& app : kDemoApps)
        write_overlay(overlays / (std::string(app.overlay) + ".FOV"), app.description);
}

}  // namespace mkdemo
