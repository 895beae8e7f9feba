// Fuzz target of the start of a view's printer: any bytes as \QV\FRM\PRN_CODE.SET, read by
// ReadPrnSet on an emulated PC against a database with one printer, then converted. The name
// read is never longer than 20 characters and never ends in its line end; a name that matches
// no printer shows its box (answered by a scripted key) and sets the abort flag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/pc/pc.h"
#include "platform/sql/sql.h"
#include "platform/term/term.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace {

namespace fs = std::filesystem;

// One installation for the whole run: drive C in a temporary directory and a database.
struct Installation {
    fs::path dir;
    term::HeadlessConsole console;
    std::unique_ptr<pc::Machine> machine;

    Installation() {
        dir = fs::temp_directory_path() / ("qv-prnset-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir / "QV" / "FRM");
        pc::Config config;
        pc::DriveConfig c;
        c.letter = 'C';
        c.host_dir = dir;
        config.drives.push_back(c);
        machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine->attach(&console);
        pc::bind_machine(machine.get());
        if (sql::create_database(dir / "quorvane.db") < 0 ||
            sql::execute("create table print_def (print_name char(20), set_up_string char(70),"
                         " p_command char(60))") < 0 ||
            sql::execute(
                "insert into print_def values (\"LASER PRINTER\", \"<Esc>E<027>\", \"\")") < 0)
            std::abort();
        InitVideo();
        InitWindowTable();
        LoadWindowBounds();
        msg_exit = "Press any key";
    }
    ~Installation() {
        sql::disconnect();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Installation installation;
    {
        std::ofstream out(installation.dir / "QV" / "FRM" / "PRN_CODE.SET",
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    installation.console.push(pc::Key{'x', 0});
    abort_flag = 0;
    ReadPrnSet();
    const std::string_view name = printer_name.clipped();
    if (name.size() > 20 || (!name.empty() && name.back() == '\n')) std::abort();
    if (abort_flag == 0) {
        if (name != "LASER PRINTER") std::abort();
        ConvertPrnCodes();
    } else if (installation.console.keys_left() != 0) {
        std::abort();  // the box was not shown
    }
    while (installation.console.keys_left() != 0) installation.machine->dos_read_key();
    // The console keeps every new screen it was shown; a long run would hold them all.
    installation.console.clear_snapshots();
    return 0;
}
