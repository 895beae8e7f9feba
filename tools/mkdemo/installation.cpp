// The installation part of the demo generator (see installation.h).
#include "tools/mkdemo/installation.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/sql/sql.h"

namespace mkdemo {

namespace fs = std::filesystem;

// Builds the host side of a demo installation from a Layout: directories and copied files first,
// then two text files, then database rows. Every path is derived from the layout's root, so the
// drive directories made here are the same ones the machine configuration names. The row functions
// work on whatever database sql::connect opened last and share its state through sql::sqlca, while
// make_multiuser_copy opens and closes a connection of its own and must come after the rows are in
// and the first connection is closed. Failed statements and failed writes are thrown as
// exceptions, which end the run in main.
fs::path Layout::drive_dir(char letter) const {
    // Only A to Z are shifted, so 'C' and 'c' both give root/drive_c; any other character passes
    // through unchanged.
    const char lower =
        static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    return root / (std::string("drive_") + lower);
}

namespace {

// Runs one statement; a failure ends the generator with the statement and the code.
void run(std::string_view statement, const sql::Inputs& inputs = {}) {
    // Only a negative result counts as failure. The code and its message are read from sqlca at
    // once, before another statement can replace them.
    if (sql::execute(statement, inputs) < 0) {
        throw std::runtime_error("SQL error " + std::to_string(sql::sqlca.sqlcode) + " (" +
                                 std::string(sql::message_for(sql::sqlca.sqlcode)) +
                                 ") in: " + std::string(statement));
    }
}

void write_file(const fs::path& file, std::string_view text) {
    // Binary mode writes each "\n" as a single byte on every host, and trunc drops the contents
    // left by an earlier run.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out errors of text still in the buffer, which the destructor
    // would swallow. A file that could not be opened fails here too, since the stream stays in its
    // failed state.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// The demo's users: first name, last name, status ("A" active), the applications allowed.
struct DemoUser {
    std::string_view first, last, status;
    std::vector<std::string_view> applications;
};

// Built at the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<DemoUser>& demo_users() {
    // clang-format off
    static const std::vector<DemoUser> users{
        {"DEMO", "USER", "A",
         {"INVOICES", "CHECKS", "GENREPORTS", "PURCHORDERS", "RPTPAGES", "STATEMENTS", "UB82CLAIMS"}},
        {"IDLE", "USER", "I", {"INVOICES", "CHECKS"}},
        {"GUEST", "USER", "A", {"INVOICES"}},
    };
    // clang-format on
    return users;
}

// Column captions of the hit lists and criteria forms: "|" splits the upper and the lower
// line, ":" stands for a blank. INVOICES 2 and UB82CLAIMS have none.
struct DemoCaptions {
    std::string_view code;
    std::vector<std::string_view> headings;  // in fld_number order, from 1
};

const std::vector<DemoCaptions>& demo_captions() {
    // clang-format off
    static const std::vector<DemoCaptions> captions{
        {"INVOICES",    {"Invoice|Number", "Customer Name", "Customer|Number", "Invoice|Date",
                         "Contact"}},
        {"CHECKS",      {"Check|Number", "Check:Date", "Pay to the|Order of", "Amount"}},
        {"GENREPORTS",  {"Report Name", "Account|Number", "Report|Date"}},
        {"PURCHORDERS", {"P.O.|Number", "Vendor Name", "Vendor|Number", "P.O.:Date"}},
        {"RPTPAGES",    {"Page|Number", "Report Name", "Account|Number", "Report|Date"}},
        {"STATEMENTS",  {"Customer Name", "Customer|Number", "Statement|Date"}},
    };
    // clang-format on
    return captions;
}

// The printers: name, set-up string in token form, the host's print command. Between them the
// strings use every form of token: the escape token, decimal tokens (with a leading blank, a
// sign, no digit, a value that wraps and one of 0 that ends the string), a doubled "<", a "<E"
// that is not the escape token, and a "<" whose token fails and stays as it is.
struct DemoPrinter {
    std::string_view name, setup, command;
};
// clang-format off
constexpr std::array<DemoPrinter, 9> kPrinters{{
    {kDefaultPrinter, "<Esc>E<Esc>&l1O<Esc>(s16.66H",          "lp -d laser"},
    {"DOT MATRIX",    "<Esc>@<015>",                           "lp -d dotmatrix"},
    {"LINE PRINTER",  "<Esc>@",                                "lp -d line"},
    {"WIDE CARRIAGE", "<027>@< 15><Esc>W<+01>",                "lp -d wide"},
    {"LABEL PRINTER", "<<LABEL>><Esc>E<Esc>&l3A",              "lp -d labels"},
    {"PLOTTER",       "<Esc>%-12345X<E12>IN;",                 "lp -d plotter"},
    {"FORMS PRINTER", "<1234>x<Esc>&k2S<12x<Esc>y",            "lp -d forms"},
    {"CHECK PRINTER", "<Esc>E<-12><ESC><abc>",                 "lp -d checks"},
    {"DRAFT PRINTER", "<283>E<Esc>(s0P<000><Esc>&l8D",         "lp -d draft"},
}};
// clang-format on

}  // namespace

void make_drives(const Layout& layout, const Sources& sources) {
    const fs::path frm = layout.drive_dir(kCurrentDrive) / "QV" / "FRM";
    fs::create_directories(frm);
    fs::create_directories(layout.drive_dir(kOverlayDrive) / "QV" / "FRM");
    for (const char letter : {kDisk1Drive, kDisk2Drive, kEmptyDrive, kJukeboxDrive}) {
        fs::create_directories(layout.drive_dir(letter));
    }
    fs::create_directories(layout.sessions_dir());
    // The disk that waits for drive G carries its volume label in its label file.
    fs::create_directories(layout.offline_disk());
    write_file(layout.offline_disk() / pc::kMediumLabelFile, "OFFLINE0001\n");
    if (!fs::is_directory(sources.install_frm)) {
        throw std::runtime_error("no installation files in " + sources.install_frm.string());
    }
    for (const auto& entry : fs::directory_iterator(sources.install_frm)) {
        const std::string name = entry.path().filename().string();
        const bool wanted = entry.path().extension() == ".frm" || name == "QV_XXX.HLP" ||
                            name == "PRN_CODE.SET" || name == "OD_VIEW.HLP";
        if (entry.is_regular_file() && wanted) {
            fs::copy_file(entry.path(), frm / name, fs::copy_options::overwrite_existing);
        }
    }
}

// A host path as one word of the machine configuration: quoted, with \ and " escaped.
static std::string quoted(const fs::path& path) {
    std::string q = "\"";
    for (const char c : path.string()) {
        // The backslash goes in before the character it protects: a"b\c becomes "a\"b\\c".
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

void write_machine_config(const Layout& layout) {
    std::string conf =
        "# The emulated PC of the demo installation (written by mkdemo).\n"
        "current C:\\\n"
        "start-mode 03\n"
        "# A VGA text mode of 132 columns and 43 rows, the second display of QV_VGA.\n"
        "mode 1C 132 43\n";
    auto drive = [&](char letter, std::string_view extra) {
        conf += "drive ";
        conf += letter;
        conf += ' ';
        conf += quoted(layout.drive_dir(letter));
        if (!extra.empty()) {
            conf += ' ';
            conf += extra;
        }
        conf += '\n';
    };
    drive(kCurrentDrive, "");
    drive(kOverlayDrive, "");
    drive(kDisk1Drive, "label=ARCHIVE0001");
    drive(kDisk2Drive, "label=ARCHIVE0002");
    conf +=
        "# A removable drive, empty: move the disk OFFLINE0001 into its directory to insert it.\n";
    drive(kEmptyDrive, "removable");
    drive(kJukeboxDrive, "");
    conf +=
        "# Each running program's own drive, a directory of its own in sessions: the cache file\n"
        "# of QV_CACHE, which two programs on this host must never share.\n";
    conf += "drive ";
    conf += kSessionDrive;
    conf += ' ' + quoted(layout.sessions_dir()) + " per-session\n";
    conf += "# Printers: PRN (also LPT1) and DEMOPRN, the report printer of DBPRINT.\n";
    const fs::path out = layout.root / "printer.out";
    conf += "device PRN file " + quoted(out) + "\n";
    conf += "device " + std::string(kReportPrinter) + " file " + quoted(out) + "\n";
    write_file(layout.root / "machine.conf", conf);
}

void write_environment(const Layout& layout, const Sources& sources) {
    const std::string root = layout.root.string();
    std::string env =
        "# The environment of the demo installation: source it from this directory, then start\n"
        "# a program, e.g.  qvinv INVOICES 1 DEMO USER\n";
    env += "export QV_MACHINE='" + root + "/machine.conf'\n";
    env += "export DBPATH='" + root + "'\n";
    env += "export DBDATE=MDY4/\n";
    env += "export DBMONEY='$.'\n";
    env += "export DBCOLOR=BLUE\n";
    env += "export DBPRINT=" + std::string(kReportPrinter) + "\n";
    env += "export QV_D=D\n";
    env += "export QV_CACHE='" + std::string(1, kSessionDrive) + ":\\QVCACHE.ODT'\n";
    env += "export QV_VGA=1C,43,132\n";
    env += "export PATH='" + sources.bin_dir.string() + "':\"$PATH\"\n";
    write_file(layout.root / "env.sh", env);
}

void add_installation_rows() {
    for (const DemoUser& user : demo_users()) {
        run("insert into users_def (user_seq, user_fname, user_lname, status) values (0, ?, ?, ?)",
            {sql::Value(user.first), sql::Value(user.last), sql::Value(user.status)});
        const std::int32_t seq = sql::sqlca.sqlerrd[1];
        for (const std::string_view app : user.applications) {
            run("insert into user_app (user_seq, application) values (?, ?)",
                {sql::Value(seq), sql::Value(app)});
        }
    }
    for (const DemoApp& app : kDemoApps) {
        run("insert into app_def (application, seq_number, overlay_file, row_offset, col_offset, "
            "compress, description) values (?, ?, ?, ?, ?, ?, ?)",
            {sql::Value(app.code), sql::Value(std::int16_t{app.seq}), sql::Value(app.overlay),
             sql::Value(std::int16_t{app.row_offset}), sql::Value(std::int16_t{app.col_offset}),
             sql::Value(app.compress), sql::Value(app.description)});
    }
    // Every application of a type with captions gets them, each sequence number its own rows.
    for (const DemoApp& app : kDemoApps) {
        for (const DemoCaptions& c : demo_captions()) {
            if (c.code != app.code) continue;
            std::int16_t number = 1;
            for (const std::string_view heading : c.headings) {
                run("insert into field_def (application, seq_number, fld_number, field_heading) "
                    "values (?, ?, ?, ?)",
                    {sql::Value(c.code), sql::Value(std::int16_t{app.seq}), sql::Value(number),
                     sql::Value(heading)});
                ++number;
            }
        }
    }
    run("insert into sys_def (multiuser, site_name) values (0, \"Demo Installation\")");
    for (const DemoPrinter& p : kPrinters) {
        run("insert into print_def (print_name, set_up_string, p_command) values (?, ?, ?)",
            {sql::Value(p.name), sql::Value(p.setup), sql::Value(p.command)});
    }
}

void make_multiuser_copy(const Layout& layout) {
    fs::create_directories(layout.multiuser_dir());
    // The copy keeps the file name of the original and differs only in its directory, so a program
    // can find it under the same name.
    const fs::path copy = layout.multiuser_dir() / layout.database().filename();
    // Copied only after main has disconnected, so that the file holds the finished rows. A copy
    // from an earlier run is replaced, which also discards its changed settings.
    fs::copy_file(layout.database(), copy, fs::copy_options::overwrite_existing);
    if (sql::connect(copy.string()) < 0) throw std::runtime_error("cannot open " + copy.string());
    // There is no where clause, so every sys_def row of the copy is changed. The connection is to
    // the copy, and the original keeps multiuser = 0.
    run("update sys_def set multiuser = 1, site_name = \"Demo Installation, multi-user\"");
    sql::disconnect();
}

}  // namespace mkdemo
