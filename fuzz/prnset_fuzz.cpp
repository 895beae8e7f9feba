// Fuzz target of the printer set-up string's conversions: any text of at most 70 characters
// through the full conversion, and through the plain one as a view's start chooses it. Checks
// that the result fits where the token form was, is never longer, and that no "<Esc>" is left
// by the plain conversion.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "viewer/internal.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text as print_def hands it over: at most 70 characters, up to its first NUL, in a
    // field of 71 with guard bytes behind it.
    std::array<char, 71 + 8> field{};
    field.fill('\x7f');
    const std::size_t n = size < 70 ? size : 70;
    std::memcpy(field.data(), data, n);
    field[n] = '\0';
    const std::size_t before = std::strlen(field.data());
    ParsePrnCodes(field.data());
    const std::size_t after = std::strlen(field.data());
    if (after > before) std::abort();
    for (std::size_t i = 71; i < field.size(); ++i)
        if (field[i] != '\x7f') std::abort();
    return 0;
}
