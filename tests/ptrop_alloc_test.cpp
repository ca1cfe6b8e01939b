// Allocation, release and descriptors of the typed-array family, over every
// element type.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "basekit/ptrop.h"
#include "bktest.h"
#include "ptrop_test_api.h"

namespace {

using ptrop_test::Line;

template <class A>
class PtropAlloc : public bktest::LogTest {};
TYPED_TEST_SUITE(PtropAlloc, ptrop_test::AllTypes, ptrop_test::TypeNames);

TYPED_TEST(PtropAlloc, ArraysAreZeroFilledInTheirShape) {
  using A = TypeParam;
  using T = typename A::T;
  T* p1 = A::allocate1(5);
  ASSERT_NE(p1, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p1[i], T(0));
  A::deallocate1(p1);

  T** p2 = A::allocate2(3, 4);
  ASSERT_NE(p2, nullptr);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(p2[i][j], T(0));
  A::deallocate2(p2, 3);

  T*** p3 = A::allocate3(2, 3, 4);
  ASSERT_NE(p3, nullptr);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(p3[i][j][k], T(0));
  A::deallocate3(p3, 2, 3);
  EXPECT_EQ(this->Log(), "");
}

TYPED_TEST(PtropAlloc, DescriptorsHoldTheirSizes) {
  using A = TypeParam;
  using T = typename A::T;
  typename A::D1* s1 = A::create1(6);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s1->da, nullptr);
  EXPECT_EQ(s1->x, 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s1->da[i], T(0));
  A::destroy1(s1);

  typename A::D2* s2 = A::create2(2, 3);
  ASSERT_NE(s2, nullptr);
  ASSERT_NE(s2->da, nullptr);
  EXPECT_EQ(s2->x, 2u);
  EXPECT_EQ(s2->y, 3u);
  EXPECT_EQ(s2->da[1][2], T(0));
  A::destroy2(s2);

  typename A::D3* s3 = A::create3(2, 3, 4);
  ASSERT_NE(s3, nullptr);
  ASSERT_NE(s3->da, nullptr);
  EXPECT_EQ(s3->x, 2u);
  EXPECT_EQ(s3->y, 3u);
  EXPECT_EQ(s3->z, 4u);
  EXPECT_EQ(s3->da[1][2][3], T(0));
  A::destroy3(s3);
  EXPECT_EQ(this->Log(), "");
}

// Zero sizes give real, empty blocks that are released like any other.
TYPED_TEST(PtropAlloc, ZeroSizesGiveEmptyBlocks) {
  using A = TypeParam;
  using T = typename A::T;
  bktest::FaultWindow w;
  T* p1 = A::allocate1(0);
  T** rows = A::allocate2(3, 0);
  T** none = A::allocate2(0, 5);
  T*** p3 = A::allocate3(2, 0, 4);
  typename A::D1* s1 = A::create1(0);
  typename A::D2* s2 = A::create2(0, 0);
  w.stop();
  ASSERT_TRUE(p1 && rows && none && p3 && s1 && s2);
  ASSERT_TRUE(s1->da && s2->da);
  EXPECT_EQ(s1->x, 0u);
  EXPECT_EQ(s2->x, 0u);
  EXPECT_EQ(s2->y, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_NE(rows[i], nullptr);
  // 1 + (1 table + 3 rows) + 1 table + (1 + 2 row tables) + (1 + 1) + (1 + 1).
  EXPECT_EQ(w.allocations(), 13);
  A::deallocate1(p1);
  A::deallocate2(rows, 3);
  A::deallocate2(none, 0);
  A::deallocate3(p3, 2, 0);
  A::destroy1(s1);
  A::destroy2(s2);
  EXPECT_EQ(w.live_blocks(), 0u);
  EXPECT_EQ(this->Log(), "");
}

// A null argument writes the routine's own line (with whatever errno holds)
// and does nothing else.
TYPED_TEST(PtropAlloc, NullArgumentsWriteTheirLine) {
  using A = TypeParam;
  const char* t = A::code;
  const int e = bktest::LogTest::kPresetErrno;
  const struct {
    std::string want;
    std::function<void()> call;
  } cases[] = {
      {Line("deallocate", "deallocate", 1, t, e), [] { A::deallocate1(nullptr); }},
      {Line("deallocate", "deallocate", 2, t, e), [] { A::deallocate2(nullptr, 3); }},
      {Line("deallocate", "deallocate", 3, t, e), [] { A::deallocate3(nullptr, 3, 3); }},
      {Line("display_da", "display", 1, t, e), [] { A::display1(nullptr, 3, "n"); }},
      {Line("display_da", "display", 2, t, e), [] { A::display2(nullptr, 3, 3, "n"); }},
      {Line("display_da", "display", 3, t, e), [] { A::display3(nullptr, 3, 3, 3, "n"); }},
      {Line("destroy_da", "destroy", 1, t, e), [] { A::destroy1(nullptr); }},
      {Line("destroy_da", "destroy", 2, t, e), [] { A::destroy2(nullptr); }},
      {Line("destroy_da", "destroy", 3, t, e), [] { A::destroy3(nullptr); }},
      {Line("display_da", "displayda", 1, t, e), [] { A::displayda1(nullptr, "n"); }},
      {Line("display_da", "displayda", 2, t, e), [] { A::displayda2(nullptr, "n"); }},
      {Line("display_da", "displayda", 3, t, e), [] { A::displayda3(nullptr, "n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    this->PresetErrno();
    EXPECT_EQ(bktest::CaptureStdout(c.call), "");
    EXPECT_EQ(this->Log(), c.want);
    EXPECT_EQ(errno, e);
    this->ClearLog();
  }
}

// Rows go straight back to the runtime: a null row is passed over silently.
TYPED_TEST(PtropAlloc, NullRowsArePassedOver) {
  using A = TypeParam;
  using T = typename A::T;
  T** p2 = A::allocate2(3, 2);
  T*** p3 = A::allocate3(2, 2, 2);
  ASSERT_TRUE(p2 && p3);
  std::free(p2[1]);
  p2[1] = nullptr;
  std::free(p3[1][0]);
  p3[1][0] = nullptr;
  A::deallocate2(p2, 3);
  A::deallocate3(p3, 2, 2);
  EXPECT_EQ(this->Log(), "");
}

// Counts that are not whole and non-negative are refused with the routine's
// line (errno untouched); counts whose byte size does not fit fail as the
// allocator fails them (ENOMEM), and so do counts that no heap can give.
TYPED_TEST(PtropAlloc, RefusedCounts) {
  using A = TypeParam;
  using T = typename A::T;
  const char* t = A::code;
  const int e = bktest::LogTest::kPresetErrno;
  const long double too_big = static_cast<long double>(PTRDIFF_MAX / sizeof(T)) + 1;
  const long double huge = static_cast<long double>((uint64_t{1} << 61) / sizeof(T));
  const long double inf = std::numeric_limits<long double>::infinity();
  const uint64_t big_table = uint64_t{1} << 61;  // 2^64 bytes of pointers
  const struct {
    const char* what;
    std::function<bool()> call;  // true when the result is null
    std::string want;
  } cases[] = {
      {"negative", [] { return A::allocate1(-1) == nullptr; },
       Line("allocate", "allocate", 1, t, e)},
      {"fraction", [] { return A::allocate1(2.5L) == nullptr; },
       Line("allocate", "allocate", 1, t, e)},
      {"below one", [] { return A::allocate1(0.25L) == nullptr; },
       Line("allocate", "allocate", 1, t, e)},
      {"NaN", [] { return A::allocate1(std::nanl("")) == nullptr; },
       Line("allocate", "allocate", 1, t, e)},
      {"infinity", [&] { return A::allocate1(inf) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM)},
      {"-infinity", [&] { return A::allocate1(-inf) == nullptr; },
       Line("allocate", "allocate", 1, t, e)},
      {"past PTRDIFF_MAX bytes", [&] { return A::allocate1(too_big) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM)},
      {"1e30", [] { return A::allocate1(1e30L) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM)},
      {"2D row table past the size type", [&] { return A::allocate2(big_table, 1) == nullptr; },
       Line("allocate", "allocate", 2, t, ENOMEM)},
      {"2D of UINT64_MAX rows", [] { return A::allocate2(UINT64_MAX, 1) == nullptr; },
       Line("allocate", "allocate", 2, t, ENOMEM)},
      {"2D rows refused", [] { return A::allocate2(3, UINT64_MAX) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM) + Line("allocate", "allocate", 2, t, ENOMEM)},
      {"3D plane table past the size type",
       [&] { return A::allocate3(big_table, 1, 1) == nullptr; },
       Line("allocate", "allocate", 3, t, ENOMEM)},
      {"3D row tables refused", [] { return A::allocate3(2, UINT64_MAX, 1) == nullptr; },
       Line("allocate", "allocate", 2, t, ENOMEM) + Line("allocate", "allocate", 3, t, ENOMEM)},
      {"3D rows refused", [] { return A::allocate3(2, 2, UINT64_MAX) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM) + Line("allocate", "allocate", 2, t, ENOMEM) +
           Line("allocate", "allocate", 3, t, ENOMEM)},
      {"1D of 2^61 bytes", [&] { return A::allocate1(huge) == nullptr; },
       Line("allocate", "allocate", 1, t, ENOMEM)},
      {"2D table of 2^61 bytes", [] { return A::allocate2(uint64_t{1} << 58, 1) == nullptr; },
       Line("allocate", "allocate", 2, t, ENOMEM)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    this->PresetErrno();
    EXPECT_TRUE(c.call());
    EXPECT_EQ(this->Log(), c.want);
    this->ClearLog();
  }

  // The same through a descriptor: the record comes back without an array.
  this->PresetErrno();
  typename A::D1* s = A::create1(UINT64_MAX);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->da, nullptr);
  EXPECT_EQ(s->x, 0u);
  EXPECT_EQ(this->Log(),
            Line("allocate", "allocate", 1, t, ENOMEM) + Line("create_da", "create", 1, t, ENOMEM));
  this->ClearLog();
  this->PresetErrno();
  A::destroy1(s);
  EXPECT_EQ(this->Log(), Line("deallocate", "deallocate", 1, t, e));
}

// The row and plane tables at the edge of PTRDIFF_MAX bytes: one pointer more
// is refused before any request, with ENOMEM and the chain of lines; the
// largest table that fits is requested (and made to fail here).
TYPED_TEST(PtropAlloc, TableSizeBoundary) {
  using A = TypeParam;
  const char* t = A::code;
  const uint64_t fits = PTRDIFF_MAX / sizeof(void*), past = fits + 1;
  const std::string a1 = Line("allocate", "allocate", 1, t),
                    a2 = Line("allocate", "allocate", 2, t),
                    a3 = Line("allocate", "allocate", 3, t);
  const struct {
    const char* what;
    std::function<bool()> call;  // true when the result is null
    long requests;               // allocations asked for
    long fail_at;                // the one made to fail (0: none)
    std::string want;
  } cases[] = {
      {"2D row table past", [&] { return A::allocate2(past, 1) == nullptr; }, 0, 0, a2},
      {"2D row table that fits", [&] { return A::allocate2(fits, 1) == nullptr; }, 1, 1, a2},
      {"3D plane table past", [&] { return A::allocate3(past, 1, 1) == nullptr; }, 0, 0, a3},
      {"3D plane table that fits", [&] { return A::allocate3(fits, 1, 1) == nullptr; }, 1, 1, a3},
      {"3D row table past", [&] { return A::allocate3(1, past, 1) == nullptr; }, 1, 0, a2 + a3},
      {"3D row table that fits", [&] { return A::allocate3(1, fits, 1) == nullptr; }, 2, 2,
       a2 + a3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    this->PresetErrno();
    // Only the request of a table that fits is made to fail; the plane table
    // of a single plane is real.
    bktest::FaultWindow w(c.fail_at);
    EXPECT_TRUE(c.call());
    const int err = errno;
    w.stop();
    EXPECT_EQ(err, ENOMEM);
    EXPECT_EQ(w.allocations(), c.requests);
    EXPECT_EQ(w.live_blocks(), 0u);
    EXPECT_EQ(this->Log(), c.want);
    this->ClearLog();
  }
}

}  // namespace
