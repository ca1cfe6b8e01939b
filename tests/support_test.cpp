// Checks the test support itself: the allocation hooks reach the library and
// account for its blocks, and stdout capture keeps every byte.
#include <cerrno>
#include <cstdio>

#include "basekit/crypt.h"
#include "bktest.h"

namespace {

class SupportTest : public bktest::LogTest {};

TEST_F(SupportTest, InjectedFailureReachesTheLibrary) {
  BKTEST_REQUIRE_FAULT_INJECTION();
  uint64_t l = 0;
  bktest::FaultWindow w(1);
  t_bit* b = dec_to_bin(5, &l);
  w.stop();
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(w.injected(), 1);
  EXPECT_EQ(Log(), bktest::Line("crypt::bit_create -> %s\n", ENOMEM));
  EXPECT_EQ(w.live_blocks(), 0u);
}

TEST_F(SupportTest, LiveBlocksFollowTheirRelease) {
  BKTEST_REQUIRE_FAULT_INJECTION();
  uint64_t l = 0;
  bktest::FaultWindow w;
  t_bit* b = dec_to_bin(5, &l);
  w.stop();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(w.allocations(), 1);
  EXPECT_EQ(w.live_blocks(), 1u);
  bit_destroy(b);
  EXPECT_EQ(w.live_blocks(), 0u);
}

TEST(Capture, KeepsNulBytes) {
  const std::string out = bktest::CaptureStdout([] {
    std::printf("a%cb", 0);
    std::putchar('\n');
  });
  EXPECT_EQ(out, std::string("a\0b\n", 4));
}

}  // namespace
