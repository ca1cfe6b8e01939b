// The typed-array family seen through one struct per element type (those of
// the test support), so that typed test suites run every case over the
// thirteen types.
#ifndef BASEKIT_TESTS_PTROP_TEST_API_H_
#define BASEKIT_TESTS_PTROP_TEST_API_H_

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "bktest.h"
#include "typed_arrays.h"

namespace ptrop_test {

using AllTypes = bktypes::AllApis::As<::testing::Types>;

class TypeNames {
 public:
  template <class A>
  static std::string GetName(int) {
    return A::code;
  }
};

// The log line "<group>::<op>_<n>D_<code> -> <strerror(err)>\n".
inline std::string Line(const char* group, const char* op, int n, const char* code,
                        int err = ENOMEM) {
  const std::string fmt =
      std::string(group) + "::" + op + "_" + std::to_string(n) + "D_" + code + " -> %s\n";
  return bktest::Line(fmt.c_str(), err);
}

// A whole number of every digit of F's significand, the top one set: a
// random significand. Built 32 bits at a time, exactly.
template <class F>
F RandomSignificand(std::mt19937_64& g) {
  F m = 1;
  for (int bits = 1, k; bits < std::numeric_limits<F>::digits; bits += k) {
    k = std::min(32, std::numeric_limits<F>::digits - bits);
    m = std::ldexp(m, k) + F(g() >> (64 - k));
  }
  return m;
}

// A long double of random bytes: any encoding of its format (NaN payloads,
// subnormals, and on the x87 the encodings that the processor rejects).
inline long double RandomEncoding(std::mt19937_64& g) {
  unsigned char b[sizeof(long double)];
  for (unsigned char& c : b) c = static_cast<unsigned char>(g());
  long double v;
  std::memcpy(&v, b, sizeof v);
  return v;
}

// Under an emulator that computes x87 arithmetic in double precision (as
// valgrind does), a long double changes on its way through a floating
// register unless a double holds it: a reference computed from it is exact
// only for those values.
inline bool X87IsExact() {
  volatile long double one = 1.0L;
  volatile long double eps = LDBL_EPSILON;
  return one + eps != one;
}

// Whether n, read from its bytes, is a finite x87 value of double's
// precision and range (any value of another format): one that keeps its
// value through such an emulator. (Its infinities do not.)
inline bool DoubleHolds(const long double& n) {
  if constexpr (LDBL_MANT_DIG != 64) return true;
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &n, sizeof n);
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, raw, sizeof m);
  std::memcpy(&se, raw + sizeof m, sizeof se);
  const int e = (se & 0x7fff) - 16383;
  if ((se & 0x7fff) == 0 && m == 0) return true;
  return (m >> 63) != 0 && (m & 0x7ff) == 0 && e > -1000 && e < 1000;
}

}  // namespace ptrop_test

#endif  // BASEKIT_TESTS_PTROP_TEST_API_H_
