// Allocation, release and descriptors of the typed-array family, over every
// element type.
#include <cerrno>
#include <cstdint>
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

}  // namespace
