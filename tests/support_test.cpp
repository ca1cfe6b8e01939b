// Checks the test support itself: the allocation hooks reach the library and
// account for its blocks, the sweep driver visits every allocation and finds a
// leak, and stdout capture keeps every byte.
#include <gtest/gtest-spi.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "basekit/crypt.h"
#include "bktest.h"

namespace {

class SupportTest : public bktest::LogTest {};

TEST_F(SupportTest, InjectedFailureReachesTheLibrary) {
  uint64_t l = 0;
  // dec_to_bin(5) makes a single allocation, so failing number 1 hits the one inside bit_create,
  // which the logged line names.
  bktest::FaultWindow w(1);
  t_bit* b = dec_to_bin(5, &l);
  w.stop();
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(w.injected(), 1);
  EXPECT_EQ(Log(), bktest::Line("crypt::bit_create -> %s\n", ENOMEM));
  EXPECT_EQ(w.live_blocks(), 0u);
}

TEST_F(SupportTest, LiveBlocksFollowTheirRelease) {
  uint64_t l = 0;
  // With fail_at left at 0 the window only counts and tracks.
  bktest::FaultWindow w;
  t_bit* b = dec_to_bin(5, &l);
  w.stop();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(w.allocations(), 1);
  EXPECT_EQ(w.live_blocks(), 1u);
  // The window has already stopped, yet this release must still lower its live count from 1 to 0.
  bit_destroy(b);
  EXPECT_EQ(w.live_blocks(), 0u);
}

TEST_F(SupportTest, SweepFailsEachAllocationTransientThenPersistent) {
  std::vector<std::pair<long, bool>> runs;
  const bktest::SweepCounts c = bktest::SweepAllocations([&](bktest::FaultRun& r) {
    runs.emplace_back(r.fail_at(), r.persistent());
    t_binw* w = nullptr;
    r.call([&] { w = binw_create(3); });  // the record, then its cells
    // With two allocations, runs 1 and 2 fail and run 3 goes through untouched, which ends the
    // pass. The persistent pass repeats the same three.
    EXPECT_EQ(r.failed(), r.fail_at() <= 2);
    if (w != nullptr) binw_destroy(w);
  });
  const std::vector<std::pair<long, bool>> want = {{1, false}, {2, false}, {3, false},
                                                   {1, true},  {2, true},  {3, true}};
  EXPECT_EQ(runs, want);
  // The run without a failure made two requests, and each mode therefore had two failing runs.
  EXPECT_EQ(c.sites, 2);
  EXPECT_EQ(c.transient_runs, 2);
  EXPECT_EQ(c.persistent_runs, 2);
  EXPECT_EQ(c.leaky_runs, 0);
}

TEST_F(SupportTest, SweepReportsABlockLeftLive) {
  // Static so that the lambda, which captures nothing, can reach it from one run to the next.
  static t_bit* kept = nullptr;
  static long leaky = 0;
  // The run in which nothing fails keeps its array (transient pass only).
  EXPECT_NONFATAL_FAILURE(leaky = bktest::SweepAllocations([](bktest::FaultRun& r) {
                                    // Releases the array only after the sweep has counted it as
                                    // live for the previous run, so the block is reported once but
                                    // does not outlast the test.
                                    if (kept != nullptr) bit_destroy(kept);
                                    kept = nullptr;
                                    t_bit* b = nullptr;
                                    r.call([&] { b = bit_create(3); });
                                    // bit_create allocates once, so transient run 2 is the first
                                    // without a failure. It alone skips the release, which gives
                                    // the expected message its number 2 and its mode.
                                    if (r.failed() || r.persistent()) {
                                      if (b != nullptr) bit_destroy(b);
                                    } else {
                                      kept = b;
                                    }
                                  }).leaky_runs,
                          "1 block(s) leaked with allocation 2 failing (transient)");
  EXPECT_EQ(leaky, 1);
  EXPECT_EQ(kept, nullptr);
}

TEST_F(SupportTest, SweepReportsWrongResultsWithTheFailingAllocation) {
  EXPECT_NONFATAL_FAILURE(
      {
        const bktest::SweepCounts c = bktest::SweepAllocations([](bktest::FaultRun& r) {
          t_bit* b = nullptr;
          r.call([&] { b = bit_create(3); });
          // A missing array is accepted in the transient pass and wrong in the persistent one. Of
          // the four runs, only persistent run 1 has both a null array and that mode, so
          // wrong_runs is 1.
          r.check(b != nullptr || !r.persistent(), "no array");
          if (b != nullptr) bit_destroy(b);
        });
        EXPECT_EQ(c.wrong_runs, 1);
      },
      "allocation 1 failing (persistent): no array");
}

// A capture records each run's call, with the log of that call at hand.
class LogCopy : public bktest::FaultRun::Capture {
 public:
  void begin() override { ++begun; }
  void end(bktest::FaultRun& r) override {
    ends.push_back(r.log());
    // The log was just added, so at the k-th end() both numbers must be k; a skipped or doubled
    // begin() breaks the match.
    r.check(begun == static_cast<long>(ends.size()), "end without begin");
  }
  long begun = 0;
  std::vector<std::string> ends;
};

TEST_F(SupportTest, SweepRunsItsCapturesAroundEachCall) {
  LogCopy copy;
  std::vector<std::string> logs;
  const bktest::SweepCounts c = bktest::SweepAllocations(
      [&](bktest::FaultRun& r) {
        uint64_t l = 0;
        t_bit* b = nullptr;
        r.call([&] { b = dec_to_bin(5, &l); });
        logs.push_back(r.log());
        if (b != nullptr) bit_destroy(b);
      },
      {&copy});
  const std::string line = bktest::Line("crypt::bit_create -> %s\n", ENOMEM);
  // One allocation per call gives two runs in each mode: the failing one logs the line, the next
  // logs nothing.
  EXPECT_EQ(logs, (std::vector<std::string>{line, "", line, ""}));
  // Equality shows that the log was already filled in when end() was called.
  EXPECT_EQ(copy.ends, logs);
  EXPECT_EQ(copy.begun, 4);
  EXPECT_EQ(c.wrong_runs, 0);
}

TEST(Capture, KeepsNulBytes) {
  const std::string out = bktest::CaptureStdout([] {
    // The %c with 0 puts a NUL between the letters, which a capture handled as a C string would
    // lose along with what follows.
    std::printf("a%cb", 0);
    std::putchar('\n');
  });
  // The explicit length 4 is needed because the constructor would otherwise stop at the NUL.
  EXPECT_EQ(out, std::string("a\0b\n", 4));
}

TEST(Capture, Nests) {
  std::string inner;
  const std::string outer = bktest::CaptureStdout([&] {
    std::printf("a");
    // The "a" may still sit in stdout's buffer here. It has to reach the outer file before the
    // inner redirection starts, and "c" must go there again once that ends.
    inner = bktest::CaptureStdout([] { std::printf("b"); });
    std::printf("c");
  });
  EXPECT_EQ(outer, "ac");
  EXPECT_EQ(inner, "b");
}

}  // namespace
