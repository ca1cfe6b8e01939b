// The typed-array family seen through one struct per element type (those of
// the test support), so that typed test suites run every case over the
// thirteen types.
#ifndef BASEKIT_TESTS_PTROP_TEST_API_H_
#define BASEKIT_TESTS_PTROP_TEST_API_H_

#include <algorithm>
#include <cerrno>
#include <cmath>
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

}  // namespace ptrop_test

#endif  // BASEKIT_TESTS_PTROP_TEST_API_H_
