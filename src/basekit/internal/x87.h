// Internal: the fields of an x87 80-bit long double. Not installed.
#ifndef BASEKIT_INTERNAL_X87_H_
#define BASEKIT_INTERNAL_X87_H_

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace basekit::internal {

// The two fields of an x87 80-bit value: the 64-bit significand, with its
// explicit top bit, and the word of the sign and the 15-bit exponent.
struct X87Bits {
  uint64_t m;
  uint16_t se;
};

// True where long double is the x87 80-bit format (x86-64). Elsewhere (IEEE
// binary128 on aarch64, ...) its fields are not read: the callers take their
// portable paths.
inline constexpr bool kX87LongDouble = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// The fields of v, read from its bytes (the padding past them is ignored);
// zero where long double is not the x87 format.
[[gnu::always_inline]] inline X87Bits x87_bits(long double v) {
  X87Bits b{};
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  std::memcpy(&b.m, raw, sizeof b.m);
  std::memcpy(&b.se, raw + sizeof b.m, sizeof b.se);
#else
  (void)v;
#endif
  return b;
}

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_X87_H_
