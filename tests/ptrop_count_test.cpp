// allocate_1D_<t> reads its long double count from the parts of its
// encoding (x87 80-bit or IEEE binary128). These tests hold it to the plain
// reading of the count with long double comparisons over special values,
// every exponent around the accepted range and random encodings, for every
// element type.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "basekit/ptrop.h"
#include "bktest.h"
#include "ptrop_test_api.h"

namespace {

// The plain reading: a count that is not a whole number >= 0 is refused; one
// above PTRDIFF_MAX / size is too large (ENOMEM); the rest are allocated.
enum Outcome { kAllocated, kRefused, kTooLarge };

template <class T>
Outcome Reference(long double n, uint64_t* count) {
  const long double max = static_cast<long double>(PTRDIFF_MAX / sizeof(T));
  if (!(n >= 0) || (n <= max && n != std::trunc(n))) return kRefused;
  if (n > max) return kTooLarge;
  *count = static_cast<uint64_t>(n);
  return kAllocated;
}

// An x87 encoding from its two fields.
long double FromBits(uint16_t se, uint64_t m) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &m, sizeof m);
  std::memcpy(raw + sizeof m, &se, sizeof se);
  long double n;
  std::memcpy(&n, raw, sizeof n);
  return n;
}

template <class T>
std::vector<long double> Counts() {
  using L = std::numeric_limits<long double>;
  const uint64_t max = PTRDIFF_MAX / sizeof(T);
  const long double lmax = static_cast<long double>(max);
  std::vector<long double> v = {0.0L,
                                -0.0L,
                                1.0L,
                                -1.0L,
                                0.5L,
                                -0.5L,
                                1.5L,
                                2.0L,
                                3.0L,
                                1000.0L,
                                4096.0L,
                                1e-300L,
                                L::denorm_min(),
                                -L::denorm_min(),
                                L::min(),
                                L::max(),
                                -L::max(),
                                L::epsilon(),
                                L::infinity(),
                                -L::infinity(),
                                L::quiet_NaN(),
                                -L::quiet_NaN(),
                                L::signaling_NaN(),
                                0x1p53L + 1,
                                0x1p53L + 0.5L,
                                0x1p62L,
                                0x1p63L - 1,
                                0x1p63L,
                                0x1p64L - 1,
                                0x1p64L,
                                0x1p64L + 0x1p12L,
                                lmax,
                                lmax - 1,
                                lmax + 1,
                                lmax - 0.5L,
                                lmax + 0.5L,
                                std::nextafter(lmax, 0.0L),
                                std::nextafter(lmax, L::infinity()),
                                std::nextafter(1.0L, 0.0L),
                                std::nextafter(1.0L, 2.0L)};
  // Encodings that the x87 rejects or reads in its own way: pseudo-denormal,
  // unnormals, pseudo-infinity, pseudo-NaN, with either sign.
  if constexpr (LDBL_MANT_DIG == 64) {
    for (uint16_t sign : {0, 0x8000}) {
      v.push_back(FromBits(sign, 1ull << 63));
      v.push_back(FromBits(sign | 16383, 0));
      v.push_back(FromBits(sign | (16383 + 5), 40));
      v.push_back(FromBits(sign | (16383 + 62), 1ull << 62));
      v.push_back(FromBits(sign | 0x7fff, 0));
      v.push_back(FromBits(sign | 0x7fff, 1));
    }
  }
  std::mt19937_64 g(12345);
  // Around every exponent that can hold a count: whole numbers, their
  // neighbours one unit of the last place away, and random significands.
  for (int e = -3; e <= 66; ++e) {
    for (int k = 0; k < 12; ++k) {
      long double n = std::ldexp(ptrop_test::RandomSignificand<long double>(g), e - L::digits + 1);
      if (k % 3 == 0 && e >= 0) n = std::trunc(n);
      v.push_back(n);
      v.push_back(std::nextafter(n, 0.0L));
      v.push_back(std::nextafter(n, L::infinity()));
      v.push_back(-n);
    }
  }
  // Small whole counts and halves, and random encodings of every kind.
  for (int k = 0; k < 300; ++k) {
    v.push_back(static_cast<long double>(k));
    v.push_back(k + 0.5L);
  }
  for (int k = 0; k < 400; ++k) v.push_back(ptrop_test::RandomEncoding(g));
  return v;
}

template <class A>
class PtropCount : public bktest::LogTest {};
TYPED_TEST_SUITE(PtropCount, ptrop_test::AllTypes, ptrop_test::TypeNames);

TYPED_TEST(PtropCount, CountIsReadAsTheWholeNumberItHolds) {
  using A = TypeParam;
  using T = typename A::T;
  const bool exact = ptrop_test::X87IsExact();
  std::string expected_log;
  for (long double n : Counts<T>()) {
    if (!exact && !ptrop_test::DoubleHolds(n)) continue;
    char hex[64];
    std::snprintf(hex, sizeof hex, "%La", n);
    SCOPED_TRACE(hex);
    uint64_t count = 0;
    const Outcome outcome = Reference<T>(n, &count);
    const bool accepted = outcome == kAllocated;

    // With every allocation failing, only an accepted count reaches the
    // allocator; each way writes the one line, a refusal with errno as it was.
    {
      bktest::FaultWindow w(1, true);
      this->PresetErrno();
      T* p = A::allocate1(n);
      const int err = errno;
      w.stop();
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(w.allocations(), accepted ? 1 : 0);
      EXPECT_EQ(err, outcome == kRefused ? this->kPresetErrno : ENOMEM);
      expected_log += ptrop_test::Line("allocate", "allocate", 1, A::code, err);
    }

    // An accepted small count gets a block of exactly its size, zero-filled.
    if (accepted && count <= 4096) {
      bktest::FaultWindow w;
      T* p = A::allocate1(n);
      w.stop();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(w.live_bytes(), count * sizeof(T));
      for (uint64_t i = 0; i < count; ++i) ASSERT_EQ(p[i], T(0));
      A::deallocate1(p);
    }
  }
  const std::string log = this->Log();
  const auto diff = std::mismatch(log.begin(), log.end(), expected_log.begin(), expected_log.end());
  EXPECT_TRUE(log == expected_log) << "the log departs from the expected lines at byte "
                                   << (diff.first - log.begin()) << " of " << log.size();
}

}  // namespace
