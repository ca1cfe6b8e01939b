// Internal: counting one byte value over a block, vectorised, with the
// instruction set chosen at run time. Not installed.
#ifndef BASEKIT_INTERNAL_BYTE_COUNT_H_
#define BASEKIT_INTERNAL_BYTE_COUNT_H_

#include <cstddef>
#include <cstdint>

namespace basekit::internal {

// The number of bytes of [p, p + n) equal to c.
[[gnu::visibility("hidden")]] uint64_t count_byte(const char* p, std::size_t n, char c) noexcept;

// The number of bytes equal to c before the first zero byte of [p, p + n),
// or in the whole block when it holds none. *zero tells whether it held one.
// A c of zero gives 0.
[[gnu::visibility("hidden")]] uint64_t count_byte_before_zero(const char* p, std::size_t n, char c,
                                                              bool* zero) noexcept;

// The code paths: compare + movemask + popcount over 32 bytes (AVX2), compare
// and byte-wise sums over 16 bytes (SSE2), a byte loop. kAuto takes the best
// the CPU has.
enum class ByteCountPath { kAuto, kAvx2, kSse2, kScalar };

// Makes every later count take `path` (for the tests); false, with nothing
// changed, when the CPU or the build lacks it.
[[gnu::visibility("hidden")]] bool use_byte_count_path(ByteCountPath path) noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_BYTE_COUNT_H_
