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

// The fields of v, read from its bytes (the padding past them is ignored).
[[gnu::always_inline]] inline X87Bits x87_bits(long double v) {
  static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "x87 extended format");
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  X87Bits b;
  std::memcpy(&b.m, raw, sizeof b.m);
  std::memcpy(&b.se, raw + sizeof b.m, sizeof b.se);
  return b;
}

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_X87_H_
