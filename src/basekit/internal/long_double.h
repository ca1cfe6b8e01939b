// Internal: a long double taken apart into its sign, kind, significand and
// exponent. Not installed.
//
// Read from the bits of the format the compiler uses, chosen at compile
// time: the x87 80-bit format (x86-64), IEEE binary128 (aarch64), and with
// frexpl for any other radix-2 format (a long double that is a double too).
// All three are exact and give the same parts for the same value, in every
// rounding mode.
#ifndef BASEKIT_INTERNAL_LONG_DOUBLE_H_
#define BASEKIT_INTERNAL_LONG_DOUBLE_H_

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace basekit::internal {

__extension__ typedef unsigned __int128 uint128;

// The bits of a significand, its top bit included: at most 113, so that the
// significand times 15625 (< 2^14) fits in 127 bits.
constexpr int kLongDoubleDigits = LDBL_MANT_DIG;
static_assert(kLongDoubleDigits <= 113, "a long double significand fits in 113 bits");

struct LongDouble {
  enum Kind : unsigned char {
    kFinite,    // (-1)^negative * m * 2^e, m < 2^kLongDoubleDigits (0 for zeros)
    kInfinite,  // of its sign
    kNan,       // of its sign
    kInvalid,   // an x87 encoding that the processor rejects
  };
  Kind kind;
  bool negative;
  int e;
  uint128 m;
};

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))

// x87: a 64-bit significand with an explicit top bit, then the word of the
// sign and the 15-bit exponent (bias 16383); the rest of the object is
// padding. A clear top bit with an exponent field that is not zero is an
// encoding that the x87 rejects (unnormals, pseudo-infinities and
// pseudo-NaNs); with a zero field, subnormals and pseudo-denormals are
// read as the values they stand for. The bytes are those of v as the
// floating unit holds it: on the processor the same; under an emulator that
// holds x87 registers in double precision (valgrind), the value that printf
// and the program's own arithmetic see too.
[[gnu::always_inline]] inline LongDouble parts(long double v) {
  asm("" : "+t"(v));
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, raw, sizeof m);
  std::memcpy(&se, raw + sizeof m, sizeof se);
  const int x = se & 0x7fff;
  LongDouble p{LongDouble::kFinite, (se >> 15) != 0, (x != 0 ? x : 1) - 16383 - 63, m};
  if ((m >> 63) == 0 && x != 0)
    p.kind = LongDouble::kInvalid;
  else if (x == 0x7fff)
    p.kind = (m << 1) == 0 ? LongDouble::kInfinite : LongDouble::kNan;
  return p;
}

#elif LDBL_MANT_DIG == 113 && LDBL_MAX_EXP == 16384

// IEEE binary128: the sign, a 15-bit exponent (bias 16383) and a 112-bit
// fraction under an implicit top bit, in the byte order of a 128-bit integer.
[[gnu::always_inline]] inline LongDouble parts(long double v) {
  static_assert(sizeof v == sizeof(uint128), "binary128 fills its object");
  uint128 bits;
  std::memcpy(&bits, &v, sizeof v);
  const int x = static_cast<int>(bits >> 112) & 0x7fff;
  const uint128 fraction = bits & ((static_cast<uint128>(1) << 112) - 1);
  LongDouble p{LongDouble::kFinite, (bits >> 127) != 0, (x != 0 ? x : 1) - 16383 - 112,
               x != 0 ? fraction | static_cast<uint128>(1) << 112 : fraction};
  if (x == 0x7fff) p.kind = fraction == 0 ? LongDouble::kInfinite : LongDouble::kNan;
  return p;
}

#else

// Any other format: frexpl's fraction, scaled up 32 bits at a time into the
// significand (each step exact, so in every rounding mode).
inline LongDouble parts(long double v) {
  LongDouble p{LongDouble::kFinite, std::signbit(v), 0, 0};
  if (std::isnan(v)) {
    p.kind = LongDouble::kNan;
  } else if (std::isinf(v)) {
    p.kind = LongDouble::kInfinite;
  } else if (v != 0) {
    int x;
    long double f = std::frexp(std::fabs(v), &x);
    for (int left = kLongDoubleDigits, k; left > 0; left -= k) {
      k = left < 32 ? left : 32;
      f = std::ldexp(f, k);
      const long double w = std::floor(f);
      p.m = p.m << k | static_cast<uint64_t>(w);
      f -= w;
    }
    p.e = x - kLongDoubleDigits;
  }
  return p;
}

#endif

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_LONG_DOUBLE_H_
