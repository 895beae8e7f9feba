// A build without the terminal layer: a program cannot start on the host terminal.
#include "platform/runtime/internal.h"

#include <cstdio>
#include <cstdlib>

namespace rt::detail {

std::unique_ptr<pc::Console> make_host_console() {
    std::fputs("This build has no terminal support.\n", stderr);
    std::exit(1);
}

void give_terminal_back() {}

}  // namespace rt::detail
