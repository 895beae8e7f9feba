// What the terminal console asks of terminfo before it starts on a terminal type. Apart from
// term.h because terminfo's own header declares a `struct term`, which the layer's namespace
// would clash with; only platform/term includes this file.
#pragma once

namespace term_info {

// What a terminal type can do for the screen.
enum class Fitness {
    Unknown,       // terminfo does not know the type (or has no database)
    NoAddressing,  // known, but cannot place the cursor (dumb, printing terminals)
    Usable,        // cursor addressing: the screen can be drawn
};

// Looks the type up (nullptr: $TERM) for the terminal on `fd`, without starting on it.
Fitness fitness(const char* term_type, int fd);

}  // namespace term_info
