// Internal: the counting kernels, counting the bytes of a block that belong
// to a class (one value, the letters, the digits), vectorised on each path.
// Not installed.
#ifndef BASEKIT_INTERNAL_BYTE_COUNT_H_
#define BASEKIT_INTERNAL_BYTE_COUNT_H_

#include <cstddef>
#include <cstdint>

#include "basekit/internal/cpu.h"

namespace basekit::internal {

// The bytes b for which (b | fold) - low, taken modulo 256, is at most last.
struct ByteClass {
  unsigned char fold, low, last;
};
inline bool in_class(unsigned char b, ByteClass k) {
  return static_cast<unsigned char>((b | k.fold) - k.low) <= k.last;
}
inline constexpr ByteClass kLetters = {0x20, 'a', 25};  // a-z, A-Z
inline constexpr ByteClass kDigits = {0, '0', 9};       // 0-9

// Each kernel runs the code of `path`, which must be available().

// The number of bytes of [p, p + n) equal to c.
[[gnu::visibility("hidden")]] uint64_t count_byte(const char* p, std::size_t n, char c,
                                                  Path path) noexcept;

// The number of bytes of [p, p + n) in class k.
[[gnu::visibility("hidden")]] uint64_t count_class(const char* p, std::size_t n, ByteClass k,
                                                   Path path) noexcept;

// The number of bytes equal to c before the first zero byte of [p, p + n),
// or in the whole block when it holds none. *zero tells whether it held one.
// A c of zero gives 0.
[[gnu::visibility("hidden")]] uint64_t count_byte_before_zero(const char* p, std::size_t n, char c,
                                                              bool* zero, Path path) noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_BYTE_COUNT_H_
