// The look-up of a terminal type in terminfo, before the console starts ncurses on it.
#include "platform/term/terminfo.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace term_info {

Fitness fitness(const char* term_type, int fd) {
    int found = 0;
    if (setupterm(term_type, fd, &found) != OK || found != 1) return Fitness::Unknown;
    const char* cup = tigetstr("cup");
    // tigetstr answers (char*)-1 for a name that is no string capability.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const bool capability = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    const bool addressing = capability && *cup != '\0';
    del_curterm(cur_term);
    return addressing ? Fitness::Usable : Fitness::NoAddressing;
}

}  // namespace term_info
