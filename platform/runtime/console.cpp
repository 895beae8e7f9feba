// The host terminal as the console of a program that runs for real.
#include "platform/runtime/internal.h"
#include "platform/term/term.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace rt::detail {

std::unique_ptr<pc::Console> make_host_console() {
    try {
        return term::make_console();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

void give_terminal_back() { term::restore_terminal(); }

}  // namespace rt::detail
