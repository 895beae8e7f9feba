// Sixteen bytes at a time, on the compiler's vector types: the block and the few operations that
// the page reader and the hit-list search's line test run on it, so that a line costs a few
// block operations however long it is; and the quad of four blocks whose byte masks the
// compressed page form is expanded from. Where the processor has SSE2 (every x86-64), the tests of
// a compare's result take its byte mask in one instruction. The helpers stand in namespace
// blocks; only the viewer's own files include them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blocks {

using Block = std::uint8_t __attribute__((vector_size(16)));  // sixteen bytes of a line
inline constexpr std::size_t kBlockBytes = sizeof(Block);

// The block of bytes that begins at `from`.
inline Block LoadBlock(const void* from) {
    Block b;
    std::memcpy(&b, from, sizeof b);
    return b;
}

// Stores a block's bytes at `to`.
inline void StoreBlock(void* to, Block b) { std::memcpy(to, &b, sizeof b); }

// A block of one byte value.
inline Block BlockOf(std::uint8_t value) { return Block{} + value; }

// The bits of a compare's result, byte k of the block as bit k.
inline unsigned ByteMask(Block b) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(b)));
#else
    unsigned mask = 0;
    for (unsigned k = 0; k < kBlockBytes; ++k) mask |= (b[k] != 0 ? 1u : 0u) << k;
    return mask;
#endif
}

// Whether any byte of a compare's result is set.
inline bool AnySet(Block b) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(b)) != 0;
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &b, sizeof halves);
    return (halves[0] | halves[1]) != 0;
#endif
}

// The place of the first byte set in a compare's result that has one.
inline std::size_t FirstSet(Block b) {
#if defined(__SSE2__)
    return static_cast<std::size_t>(
        std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(b)))));
#else
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t halves[2];
        std::memcpy(halves, &b, sizeof halves);
        return halves[0] != 0 ? static_cast<std::size_t>(std::countr_zero(halves[0])) / 8
                              : 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    } else {
        std::size_t k = 0;
        while (b[k] == 0) ++k;
        return k;
    }
#endif
}

// Sixty-four bytes as four blocks, for tests whose answer is a 64-bit byte mask.
struct Quad {
    Block blocks[4];  // bytes 0-15, 16-31, 32-47, 48-63
};
inline constexpr std::size_t kQuadBytes = sizeof(Quad);

// The quad of bytes that begins at `from`.
inline Quad LoadQuad(const void* from) {
    const auto* bytes = static_cast<const std::uint8_t*>(from);
    return {{LoadBlock(bytes), LoadBlock(bytes + kBlockBytes), LoadBlock(bytes + 2 * kBlockBytes),
             LoadBlock(bytes + 3 * kBlockBytes)}};
}

// The places of `a` and of `b` in a quad, byte k as bit k.
inline std::uint64_t QuadMask(const Quad& w, std::uint8_t a, std::uint8_t b) {
    const Block va = BlockOf(a);
    const Block vb = BlockOf(b);
    const auto part = [&](const Block& block, unsigned shift) {
        return static_cast<std::uint64_t>(ByteMask((block == va) | (block == vb))) << shift;
    };
    return part(w.blocks[0], 0) | part(w.blocks[1], 16) | part(w.blocks[2], 32) |
           part(w.blocks[3], 48);
}

// Whether `value` stands anywhere in a quad: one test of the four blocks together.
inline bool QuadHolds(const Quad& w, std::uint8_t value) {
    const Block v = BlockOf(value);
    return AnySet((w.blocks[0] == v) | (w.blocks[1] == v) | (w.blocks[2] == v) |
                  (w.blocks[3] == v));
}

}  // namespace blocks
