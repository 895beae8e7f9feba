// The start-up code of each of the seven programs: builds the installation's emulated PC
// (QV_MACHINE) with the host terminal as its console and hands it, with the command line, to
// QVMAIN.
#include "platform/term/term.h"
#include "shell/qvmain.h"

int main(int argc, char** argv) {
    const term::HostMachine host = term::make_host_machine();
    program_main(argc, argv, *host.machine);
}
