// The start-up code of each of the seven programs: builds the installation's emulated PC
// (QV_MACHINE) with the host terminal as its console and hands it, with the command line, to
// QVMAIN. A failure that nothing below caught (the terminal's input gone) ends the program here:
// the terminal given back, the message on standard error, exit status 1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/pc/pc.h"
#include "platform/term/term.h"
#include "shell/qvmain.h"

namespace {

// The installation's machine file is what gives the programs their drives (the forms on C,
// the overlays, the disks): without it there is nothing to run on.
void require_machine_file() {
    const char* file = std::getenv("QV_MACHINE");
    if (file != nullptr && *file != '\0') return;
    std::fputs(
        "QV_MACHINE is not set: it names the installation's machine file, the emulated PC's drives "
        "and devices (for the demo installation DIR: export QV_MACHINE=DIR/machine.conf, as "
        "DIR/env.sh does; the format is in platform/pc/CONFIG.md).\n",
        stderr);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    require_machine_file();
    const term::HostMachine host = term::make_host_machine();
    try {
        program_main(argc, argv, *host.machine);
    } catch (const std::exception& e) {
        term::restore_terminal();
        const std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "program";
        const std::string line =
            pc::host_printable(name.substr(name.find_last_of('/') + 1) + ": " + e.what()) + "\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
}
