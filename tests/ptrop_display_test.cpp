// Listings of the typed-array family: exact bytes against snprintf of the
// printf format of each element type, shapes and order, descriptors.
#include <pthread.h>

#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "basekit/ptrop.h"
#include "bktest.h"
#include "ptrop_test_api.h"

namespace {

using ptrop_test::Line;

// What printf writes for one element (NUL bytes kept).
template <class T>
std::string Elem(T v) {
  return bktypes::printf_element(v);
}

// A literal with its NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::string Header(const std::string& name) { return bktypes::listing_header(name); }

// tag[i][j]...=
std::string Index(const char* tag, std::initializer_list<uint64_t> ix) {
  std::string s = tag;
  for (uint64_t i : ix) s += "[" + std::to_string(i) + "]";
  return s + "=";
}

template <class A>
class PtropDisplay : public bktest::LogTest {};
TYPED_TEST_SUITE(PtropDisplay, ptrop_test::AllTypes, ptrop_test::TypeNames);

// Distinct values in every cell, listed last index fastest, for the raw
// arrays and the descriptors.
TYPED_TEST(PtropDisplay, ListsEveryShapeInOrder) {
  using A = TypeParam;
  using T = typename A::T;
  auto value = [](uint64_t i, uint64_t j, uint64_t k) { return T(33 + 16 * i + 4 * j + k); };

  typename A::D3* s3 = A::create3(2, 3, 4);
  ASSERT_NE(s3, nullptr);
  ASSERT_NE(s3->da, nullptr);
  std::string want3 = Header("cube");
  std::string want3da = Header("cube");
  for (uint64_t i = 0; i < 2; ++i)
    for (uint64_t j = 0; j < 3; ++j)
      for (uint64_t k = 0; k < 4; ++k) {
        s3->da[i][j][k] = value(i, j, k);
        want3 += Index("p", {i, j, k}) + Elem(value(i, j, k)) + "\n";
        want3da += Index("da", {i, j, k}) + Elem(value(i, j, k)) + "\n";
      }
  EXPECT_EQ(bktest::CaptureStdout([&] { A::display3(s3->da, 2, 3, 4, "cube"); }), want3);
  EXPECT_EQ(bktest::CaptureStdout([&] { A::displayda3(s3, "cube"); }), want3da);

  // The planes of the cube double as 2D arrays, their rows as 1D arrays.
  std::string want2 = Header("t"), want2da = Header("t");
  for (uint64_t j = 0; j < 3; ++j)
    for (uint64_t k = 0; k < 4; ++k) {
      want2 += Index("p", {j, k}) + Elem(value(1, j, k)) + "\n";
      want2da += Index("da", {j, k}) + Elem(value(1, j, k)) + "\n";
    }
  EXPECT_EQ(bktest::CaptureStdout([&] { A::display2(s3->da[1], 3, 4, "t"); }), want2);
  const typename A::D2 s2 = {s3->da[1], 3, 4};
  EXPECT_EQ(bktest::CaptureStdout([&] { A::displayda2(&s2, "t"); }), want2da);

  std::string want1 = Header(""), want1da = Header("");
  for (uint64_t k = 0; k < 4; ++k) {
    want1 += Index("p", {k}) + Elem(value(0, 2, k)) + "\n";
    want1da += Index("da", {k}) + Elem(value(0, 2, k)) + "\n";
  }
  EXPECT_EQ(bktest::CaptureStdout([&] { A::display1(s3->da[0][2], 4, ""); }), want1);
  const typename A::D1 s1 = {s3->da[0][2], 4};
  EXPECT_EQ(bktest::CaptureStdout([&] { A::displayda1(&s1, ""); }), want1da);

  A::destroy3(s3);
  EXPECT_EQ(this->Log(), "");
}

// Any size zero leaves the header alone; so does a record with no array.
TYPED_TEST(PtropDisplay, EmptyShapesPrintTheHeaderAlone) {
  using A = TypeParam;
  using T = typename A::T;
  T* p1 = A::allocate1(0);
  T** p2 = A::allocate2(3, 0);
  T*** p3 = A::allocate3(2, 3, 0);
  T*** q3 = A::allocate3(2, 0, 5);
  ASSERT_TRUE(p1 && p2 && p3 && q3);
  const typename A::D1 s1 = {p1, 0}, n1 = {nullptr, 0};
  const typename A::D2 s2 = {p2, 3, 0}, z2 = {p2, 0, 5}, n2 = {nullptr, 0, 0};
  const typename A::D3 s3 = {p3, 2, 3, 0}, n3 = {nullptr, 0, 0, 0};
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"1D of 0", [&] { A::display1(p1, 0, "e"); }},
      {"2D of 3x0", [&] { A::display2(p2, 3, 0, "e"); }},
      {"2D of 0 rows", [&] { A::display2(p2, 0, 5, "e"); }},
      {"3D of 2x3x0", [&] { A::display3(p3, 2, 3, 0, "e"); }},
      {"3D of 2x0x5", [&] { A::display3(q3, 2, 0, 5, "e"); }},
      {"3D of 0 planes", [&] { A::display3(p3, 0, 3, 4, "e"); }},
      {"da 1D of 0", [&] { A::displayda1(&s1, "e"); }},
      {"da 2D of 3x0", [&] { A::displayda2(&s2, "e"); }},
      {"da 2D of 0 rows", [&] { A::displayda2(&z2, "e"); }},
      {"da 3D of 2x3x0", [&] { A::displayda3(&s3, "e"); }},
      {"da 1D without array", [&] { A::displayda1(&n1, "e"); }},
      {"da 2D without array", [&] { A::displayda2(&n2, "e"); }},
      {"da 3D without array", [&] { A::displayda3(&n3, "e"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bktest::CaptureStdout(c.call), Header("e"));
  }
  A::deallocate1(p1);
  A::deallocate2(p2, 3);
  A::deallocate3(p3, 2, 3);
  A::deallocate3(q3, 2, 0);
  EXPECT_EQ(this->Log(), "");
}

// A listing that standard output refuses leaves errno as it was, in every
// shape; long enough to move into the large block and write it out more than
// once.
TYPED_TEST(PtropDisplay, ListingThatCannotBeWrittenKeepsErrno) {
  using A = TypeParam;
  using T = typename A::T;
  typename A::D3* s3 = A::create3(2, 3, 1000);
  ASSERT_NE(s3, nullptr);
  ASSERT_NE(s3->da, nullptr);
  for (uint64_t i = 0; i < 2; ++i)
    for (uint64_t j = 0; j < 3; ++j)
      for (uint64_t k = 0; k < 1000; ++k) s3->da[i][j][k] = T(33 + 16 * i + 4 * j + k % 90);
  const typename A::D2 s2 = {s3->da[1], 3, 1000};
  const typename A::D1 s1 = {s3->da[0][2], 1000};
  const std::string title(70000, 't');  // longer than the large block
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"1D", [&] { A::display1(s1.da, 1000, "t"); }},
      {"2D", [&] { A::display2(s2.da, 3, 1000, "t"); }},
      {"3D", [&] { A::display3(s3->da, 2, 3, 1000, "t"); }},
      {"da 1D", [&] { A::displayda1(&s1, "t"); }},
      {"da 2D", [&] { A::displayda2(&s2, "t"); }},
      {"da 3D", [&] { A::displayda3(s3, "t"); }},
      {"long title", [&] { A::display1(s1.da, 3, title.c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bktest::FullStdout full;
    this->PresetErrno();
    c.call();
    EXPECT_EQ(errno, this->kPresetErrno);
    EXPECT_TRUE(std::ferror(stdout));
  }
  A::destroy3(s3);
  EXPECT_EQ(this->Log(), "");
}

// ---- differential: the listing of many values against snprintf ----------

template <class T>
std::vector<T> IntegerValues() {
  std::vector<T> v;
  using L = std::numeric_limits<T>;
  if constexpr (sizeof(T) <= 2) {
    for (long long x = L::min(); x <= L::max(); ++x) v.push_back(T(x));  // every value
  } else {
    v = {L::min(), T(L::min() + 1), T(L::max() - 1), L::max(), T(0), T(1), T(-1)};
    for (T p = 1; p <= L::max() / 10; p = T(p * 10)) {
      for (T d : {T(p - 1), p, T(p + 1), T(-p), T(-p - 1)}) v.push_back(d);
    }
    std::mt19937_64 g(12345);
    for (int n = 0; n < 20000; ++n) {
      const int bits = int(g() % (8 * sizeof(T))) + 1;
      const uint64_t r = bits >= 64 ? g() : g() & ((uint64_t{1} << bits) - 1);
      v.push_back(T(r));
    }
  }
  return v;
}

template <class F>
std::vector<F> FloatValues() {
  using L = std::numeric_limits<F>;
  std::vector<F> v = {
      F(0),           -F(0),           F(1),          F(-1),           F(2.5),
      F(1.5),         F(0.5),          F(-2.5),       F(1e6),          F(-1e-7),
      L::quiet_NaN(), -L::quiet_NaN(), L::infinity(), -L::infinity(),  L::max(),
      L::lowest(),    L::min(),        -L::min(),     L::denorm_min(), -L::denorm_min(),
      L::epsilon(),   F(0.1),          F(1.0 / 3),    F(2.0 / 3)};
  // Values whose 7th decimal is an exact tie (k/128 = ...0.0078125), and near 2^k.
  for (int k = -1000; k <= 1000; ++k) v.push_back(F(k) / 128);
  // Long double stays near double's range here: its extremes take long to
  // print and come in through the list above and the random encodings.
  const int e_min = sizeof(F) > 8 ? -1200 : L::min_exponent - L::digits;
  const int e_max = sizeof(F) > 8 ? 1200 : L::max_exponent;
  for (int e = e_min; e < e_max; e += 7) {
    v.push_back(std::ldexp(F(1), e));
    v.push_back(-std::nextafter(std::ldexp(F(1), e), F(0)));
  }
  std::mt19937_64 g(777);
  std::uniform_real_distribution<double> moderate(-1e7, 1e7);
  for (int n = 0; n < 20000; ++n) v.push_back(F(moderate(g)));
  // Random encodings: every exponent, subnormals, NaN payloads. (Fewer for
  // long double, whose huge values take long to print.)
  const int encodings = sizeof(F) > 8 ? 100 : 5000;
  for (int n = 0; n < encodings; ++n) {
    F f;
    if constexpr (sizeof(F) == 4) {
      const uint32_t b = uint32_t(g());
      std::memcpy(&f, &b, 4);
    } else if constexpr (sizeof(F) == 8) {
      const uint64_t b = g();
      std::memcpy(&f, &b, 8);
    } else if constexpr (LDBL_MANT_DIG == 64) {
      // x87 extended: 64-bit mantissa with its explicit integer bit, which is
      // set exactly when the exponent field is not zero.
      unsigned char b[sizeof(F)] = {};
      uint64_t m = g();
      const uint16_t se = uint16_t(g());
      if ((se & 0x7fff) == 0)
        m &= ~(uint64_t{1} << 63);
      else
        m |= uint64_t{1} << 63;
      std::memcpy(b, &m, 8);
      std::memcpy(b + 8, &se, 2);
      std::memcpy(&f, b, sizeof(F));
    } else {
      f = ptrop_test::RandomEncoding(g);
    }
    v.push_back(f);
  }
  if constexpr (sizeof(F) > 8) {
    // Beyond double's range and precision, and doubles held exactly.
    for (long double x : {1e400L, -1e-400L, 1.0L / 3, 0.1L, 1e300L * 1e300L, LDBL_MAX / 3})
      v.push_back(x);
    for (int n = 0; n < 2000; ++n) v.push_back(F(moderate(g)) + F(moderate(g)) / (1 << 30));
    // Random significands at every exponent that the wide formatter takes
    // and past it, on both sides of each power of two.
    constexpr int kTop = LDBL_MANT_DIG - 1;
    for (int e = -80; e <= 140; ++e) {
      for (int n = 0; n < 12; ++n) {
        const long double x = std::ldexp(ptrop_test::RandomSignificand<F>(g), e - kTop);
        v.push_back(n % 2 ? -x : x);
      }
      v.push_back(std::nextafter(std::ldexp(1.0L, e), 0.0L));
      v.push_back(std::ldexp(1.0L, e));
    }
    // Exact ties at the sixth decimal (an odd multiple of 2^-7 has a 5 as its
    // seventh and last decimal) that a double does not hold, on whole parts of
    // either parity; and their neighbours.
    for (int n = 0; n < 2000; ++n) {
      const uint64_t whole = g() >> (8 + n % 50);
      const long double x =
          static_cast<long double>(whole) + static_cast<long double>(2 * (g() % 64) + 1) / 128;
      v.push_back(n % 2 ? -x : x);
      v.push_back(std::nextafter(x, 0.0L));
      v.push_back(std::nextafter(x, F(1e30)));
    }
    // Whole numbers from 2^128 to LDBL_MAX, of up to 4933 digits: random
    // significands at random exponents, both ends of the range and a few
    // powers of two and of ten.
    for (int e : {1100, 3000, 9000, 16380}) v.push_back(std::ldexp(1.0L / 3, e));
    for (int n = 0; n < 80; ++n) {
      const int e = n < 20 ? 128 + n : 128 + static_cast<int>(g() % (16384 - 128));
      const long double x = std::ldexp(ptrop_test::RandomSignificand<F>(g), e - kTop);
      v.push_back(n % 2 ? -x : x);
    }
    for (long double x : {0x1p128L, -0x1p128L, std::nextafter(0x1p128L, 0.0L), 0x1p16383L, LDBL_MAX,
                          -LDBL_MAX, 1e4000L, 1e39L, 1e300L * 1e300L})
      v.push_back(x);
    if (!ptrop_test::X87IsExact())
      std::erase_if(v, [](const F& x) { return !ptrop_test::DoubleHolds(x); });
  }
  return v;
}

template <class T>
std::vector<T> Values() {
  if constexpr (std::is_floating_point_v<T>)
    return FloatValues<T>();
  else
    return IntegerValues<T>();
}

// Lists values with display_1D_<t> and compares the bytes, line by line, with
// snprintf of the element type's format in the current rounding mode.
template <class A>
void ExpectListingAsPrintf(const std::vector<typename A::T>& values) {
  using T = typename A::T;
  T* p = A::allocate1(static_cast<long double>(values.size()));
  ASSERT_NE(p, nullptr);
  std::string want = Header("values");
  for (std::size_t i = 0; i < values.size(); ++i) {
    p[i] = values[i];
    want += Index("p", {i}) + Elem(values[i]) + "\n";
  }
  const std::string got = bktest::CaptureStdout([&] { A::display1(p, values.size(), "values"); });
  // Compare line by line, so that a mismatch names its value.
  std::size_t a = 0, b = 0;
  int shown = 0;
  while (a < want.size() && b < got.size() && shown < 10) {
    const std::size_t ea = want.find('\n', a), eb = got.find('\n', b);
    if (want.compare(a, ea - a, got, b, eb - b) != 0) {
      ADD_FAILURE() << "want " << want.substr(a, std::min<std::size_t>(ea - a, 80)) << "\n got "
                    << got.substr(b, std::min<std::size_t>(eb - b, 80));
      ++shown;
    }
    if (ea == std::string::npos || eb == std::string::npos) break;
    a = ea + 1;
    b = eb + 1;
  }
  EXPECT_TRUE(got == want) << "sizes " << got.size() << " / " << want.size();
  A::deallocate1(p);
}

TYPED_TEST(PtropDisplay, ElementsPrintAsPrintfFormatsThem) {
  ExpectListingAsPrintf<TypeParam>(Values<typename TypeParam::T>());
}

// In every rounding mode, floating elements print as printf prints them in
// that mode (0.1 is 0.100001 upward).
TYPED_TEST(PtropDisplay, ElementsFollowTheRoundingMode) {
  using T = typename TypeParam::T;
  if constexpr (std::is_floating_point_v<T>) {
    const std::vector<T> values = Values<T>();
    bktest::InEveryRoundingMode([&](int mode, const char* name) {
      SCOPED_TRACE(name);
      ExpectListingAsPrintf<TypeParam>(values);
      if (mode == FE_UPWARD) {
        EXPECT_EQ(Elem(T(0.1)), "0.100001");
      }
    });
  }
}

// ---- single types -------------------------------------------------------

class PtropDisplayBytes : public bktest::LogTest {};

TEST_F(PtropDisplayBytes, FreshCharArrayListsNulBytes) {
  char* p = allocate_1D_c(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(bktest::CaptureStdout([&] { display_1D_c(p, 3, "abc"); }),
            Bytes("-----------------abc-----------------\np[0]=\0\np[1]=\0\np[2]=\0\n"));
  deallocate_1D_c(p);

  t_1Dc* s = create_1D_c(4);
  ASSERT_NE(s, nullptr);
  std::memcpy(s->da, "abc", 4);
  EXPECT_EQ(bktest::CaptureStdout([&] { displayda_1D_c(s, "s"); }),
            Bytes("-----------------s-----------------\nda[0]=a\nda[1]=b\nda[2]=c\nda[3]=\0\n"));
  destroy_1D_c(s);
}

TEST_F(PtropDisplayBytes, SampleElements) {
  unsigned char* uc = allocate_1D_uc(1);
  int* i = allocate_1D_i(1);
  unsigned* ui = allocate_1D_ui(1);
  float* f = allocate_1D_f(1);
  long double* ld = allocate_1D_ld(1);
  double* d = allocate_1D_d(1);
  ASSERT_TRUE(uc && i && ui && f && ld && d);
  *uc = 200;
  *i = -1;
  *ui = 4294967295u;
  *f = 1.5f;
  *ld = 2.5L;
  *d = 2.5;
  const struct {
    std::function<void()> call;
    const char* want;
  } cases[] = {
      {[&] { display_1D_uc(uc, 1, "x"); }, "p[0]=200\n"},
      {[&] { display_1D_i(i, 1, "x"); }, "p[0]=-1\n"},
      {[&] { display_1D_ui(ui, 1, "x"); }, "p[0]=4294967295\n"},
      {[&] { display_1D_f(f, 1, "x"); }, "p[0]=1.500000\n"},
      {[&] { display_1D_ld(ld, 1, "x"); }, "p[0]=2.500000\n"},
      {[&] { display_1D_d(d, 1, "x"); }, "p[0]=2.500000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(bktest::CaptureStdout(c.call), Header("x") + c.want);
  }
  deallocate_1D_uc(uc);
  deallocate_1D_i(i);
  deallocate_1D_ui(ui);
  deallocate_1D_f(f);
  deallocate_1D_ld(ld);
  deallocate_1D_d(d);
}

// A listing larger than the output block, with a title larger than the block,
// keeps its place among the caller's own writes to stdout.
TEST_F(PtropDisplayBytes, LongListingsStayInOrderWithOtherOutput) {
  const uint64_t n = 50000;
  long long* p = allocate_1D_lli(static_cast<long double>(n));
  ASSERT_NE(p, nullptr);
  const std::string title(70000, 't');
  std::string want = "before" + Header(title);
  for (uint64_t i = 0; i < n; ++i) {
    p[i] = static_cast<long long>(i * i) - 1000;
    char line[64];
    std::snprintf(line, sizeof line, "p[%" PRIu64 "]=%lld\n", i, p[i]);
    want += line;
  }
  want += "after";
  EXPECT_EQ(bktest::CaptureStdout([&] {
              std::printf("before");
              display_1D_lli(p, n, title.c_str());
              std::printf("after");
            }),
            want);
  deallocate_1D_lli(p);
}

// Long doubles that each formatter takes, in every rounding mode, on a
// standard output that refuses them: errno as it was.
TEST_F(PtropDisplayBytes, LongDoubleListingThatCannotBeWrittenKeepsErrno) {
  const long double ld[] = {0.1L,           2.5L, -1e4000L,  LDBL_MAX, LDBL_TRUE_MIN,
                            -LDBL_TRUE_MIN, NAN,  -INFINITY, -0.0L,    1.0L / 3};
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    {
      bktest::FullStdout full;
      PresetErrno();
      display_1D_ld(ld, sizeof ld / sizeof ld[0], "ld");
      EXPECT_EQ(errno, kPresetErrno);
      EXPECT_TRUE(std::ferror(stdout));
    }
    std::fesetround(FE_TONEAREST);
  }
  EXPECT_EQ(Log(), "");
}

// 16 KiB; under AddressSanitizer, whose allocator runs on the thread's stack
// too, 64 KiB.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BKTEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BKTEST_ASAN)
constexpr std::size_t kExtremeStack = 64 * 1024;
#else
constexpr std::size_t kExtremeStack = 16 * 1024;
#endif

// The elements that need the most digits or the finest rounding, in every
// rounding mode, list on a 16 KiB stack as on the main thread.
TEST_F(PtropDisplayBytes, ExtremeElementsListOnA16KiBStack) {
  long double ld[] = {LDBL_TRUE_MIN, -LDBL_TRUE_MIN, -LDBL_MAX, 1e-4000L, 0.1L, -2.5L};
  double d[] = {DBL_TRUE_MIN, -DBL_TRUE_MIN, -DBL_MAX, 0.1};
  float f[] = {FLT_TRUE_MIN, -FLT_MAX, 0.1f};
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"ld", [&] { display_1D_ld(ld, sizeof ld / sizeof ld[0], "t"); }},
      {"d", [&] { display_1D_d(d, sizeof d / sizeof d[0], "t"); }},
      {"f", [&] { display_1D_f(f, sizeof f / sizeof f[0], "t"); }},
  };
  // Where the x87 is emulated in double precision (valgrind), the largest
  // long doubles become values that only printf takes, with 40 KiB of stack.
  const std::size_t stack = ptrop_test::X87IsExact() ? kExtremeStack : 256 * 1024;
  bktest::InEveryRoundingMode([&](int, const char* name) {
    SCOPED_TRACE(name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string want = bktest::CaptureStdout(c.call);
      EXPECT_EQ(bktest::CaptureStdout([&] { bktest::RunOnSmallStack(c.call, stack); }), want);
    }
  });
  EXPECT_EQ(Log(), "");
}

// Every shape of listing, with the longest elements of each type, runs on a
// 64 KiB stack and writes what it writes on the main thread.
TEST_F(PtropDisplayBytes, ListingsRunOnASmallStack) {
  long double ld[] = {-LDBL_MAX, LDBL_MAX / 3, 1.0L / 3, -DBL_MAX, 0.1L, -0.0L};
  double d[] = {-DBL_MAX, DBL_MAX, 0.1, -DBL_MIN, 2.5, 1e300};
  float f[] = {-FLT_MAX, 0.1f, 1.5f, -0.0f, FLT_MIN, 3.0f};
  unsigned long long u[] = {ULLONG_MAX, 0, 1, 10, 99, 100};
  char c[] = "abcde";
  long double* ld_rows[] = {ld, ld + 3};
  double* d_rows[] = {d, d + 3};
  float* f_rows[] = {f, f + 3};
  unsigned long long* u_rows[] = {u, u + 3};
  char* c_rows[] = {c, c + 3};
  long double** ld_planes[] = {ld_rows, ld_rows};
  double** d_planes[] = {d_rows};
  float** f_planes[] = {f_rows, f_rows};
  unsigned long long** u_planes[] = {u_rows};
  char** c_planes[] = {c_rows, c_rows};
  const t_1Dld ld1 = {ld, 6};
  const t_2Dld ld2 = {ld_rows, 2, 3};
  const t_3Dld ld3 = {ld_planes, 2, 2, 3};
  const t_1Dd d1 = {d, 6};
  const t_2Dd d2 = {d_rows, 2, 3};
  const t_3Dd d3 = {d_planes, 1, 2, 3};
  const t_3Dulli u3 = {u_planes, 1, 2, 3};
  const t_2Dc c2 = {c_rows, 2, 2};
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"display_1D_ld", [&] { display_1D_ld(ld, 6, "t"); }},
      {"display_2D_ld", [&] { display_2D_ld(ld_rows, 2, 3, "t"); }},
      {"display_3D_ld", [&] { display_3D_ld(ld_planes, 2, 2, 3, "t"); }},
      {"displayda_1D_ld", [&] { displayda_1D_ld(&ld1, "t"); }},
      {"displayda_2D_ld", [&] { displayda_2D_ld(&ld2, "t"); }},
      {"displayda_3D_ld", [&] { displayda_3D_ld(&ld3, "t"); }},
      {"display_1D_d", [&] { display_1D_d(d, 6, "t"); }},
      {"display_2D_d", [&] { display_2D_d(d_rows, 2, 3, "t"); }},
      {"display_3D_d", [&] { display_3D_d(d_planes, 1, 2, 3, "t"); }},
      {"displayda_1D_d", [&] { displayda_1D_d(&d1, "t"); }},
      {"displayda_2D_d", [&] { displayda_2D_d(&d2, "t"); }},
      {"displayda_3D_d", [&] { displayda_3D_d(&d3, "t"); }},
      {"display_1D_f", [&] { display_1D_f(f, 6, "t"); }},
      {"display_2D_f", [&] { display_2D_f(f_rows, 2, 3, "t"); }},
      {"display_3D_f", [&] { display_3D_f(f_planes, 2, 2, 3, "t"); }},
      {"display_3D_ulli", [&] { display_3D_ulli(u_planes, 1, 2, 3, "t"); }},
      {"displayda_3D_ulli", [&] { displayda_3D_ulli(&u3, "t"); }},
      {"display_1D_c", [&] { display_1D_c(c, 5, "t"); }},
      {"display_3D_c", [&] { display_3D_c(c_planes, 2, 2, 2, "t"); }},
      {"displayda_2D_c", [&] { displayda_2D_c(&c2, "t"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string want = bktest::CaptureStdout(c.call);
    ASSERT_GT(want.size(), Header("t").size());
    EXPECT_EQ(bktest::CaptureStdout([&] { bktest::RunOnSmallStack(c.call); }), want);
    // Also in another rounding mode, where floating elements go to snprintf.
    std::fesetround(FE_UPWARD);
    const std::string upward = bktest::CaptureStdout(c.call);
    EXPECT_EQ(bktest::CaptureStdout([&] { bktest::RunOnSmallStack(c.call); }), upward);
    std::fesetround(FE_TONEAREST);
  }
  EXPECT_EQ(Log(), "");
}

}  // namespace
