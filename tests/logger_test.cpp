#include "basekit/logger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "basekit/internal/diag.h"
#include "bktest.h"

namespace {

using bktest::Line;

class LoggerTest : public bktest::LogTest {};

// The descriptors the process holds.
long OpenDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return std::distance(begin(fds), end(fds));
}

TEST_F(LoggerTest, LineCarriesErrnoTextAndLeavesErrno) {
  errno = ENOENT;
  basekit::internal::log_errno("crypt::bit_add -> %s\n");
  EXPECT_EQ(errno, ENOENT);
  errno = EACCES;
  basekit::internal::log_errno("str :: str_extract :: %s");
  EXPECT_EQ(Log(),
            Line("crypt::bit_add -> %s\n", ENOENT) + Line("str :: str_extract :: %s", EACCES));
}

TEST_F(LoggerTest, OnTruncatesAnOldLog) {
  basekit::internal::log_line("old %d\n", 1);
  logger_off();
  logger_on();
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "");
}

TEST_F(LoggerTest, OffClosesAndDropsLaterLines) {
  basekit::internal::log_line("kept\n");
  logger_off();
  EXPECT_EQ(logger, nullptr);
  basekit::internal::log_errno("dropped -> %s\n");  // must not crash or print
  logger_off();                                     // a second close is harmless
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "kept\n");
  logger_on();
}

// A log still open when logger_on runs again is closed, not left behind:
// the process holds no more descriptors after the new log is open.
TEST_F(LoggerTest, OnClosesALogThatIsStillOpen) {
  const long before = OpenDescriptors();
  for (int i = 0; i < 3; ++i) {
    basekit::internal::log_line("line %d\n", i);
    logger_on();
    ASSERT_NE(logger, nullptr);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Log(), "");
}

// Neither opening nor closing the log changes errno: not the removal of a
// missing file, not a failed creation, not a close.
TEST_F(LoggerTest, OnAndOffKeepErrno) {
  logger_off();
  ASSERT_EQ(std::remove("logger.txt"), 0);
  errno = EDOM;
  logger_on();  // removes a missing file
  EXPECT_EQ(errno, EDOM);
  ASSERT_NE(logger, nullptr);
  errno = EDOM;
  logger_off();
  EXPECT_EQ(errno, EDOM);
  ASSERT_EQ(std::remove("logger.txt"), 0);
  std::filesystem::create_directories("logger.txt/sub");
  errno = EDOM;
  logger_on();  // cannot remove or create
  EXPECT_EQ(logger, nullptr);
  EXPECT_EQ(errno, EDOM);
  std::filesystem::remove_all("logger.txt");
  logger_on();
}

// A line that cannot be written (the disk is full) leaves errno as it was,
// so the next line still carries the caller's error.
TEST_F(LoggerTest, AFailedWriteKeepsErrno) {
  FILE* const open = logger;
  logger = std::fopen("/dev/full", "w");
  ASSERT_NE(logger, nullptr);
  ASSERT_EQ(std::setvbuf(logger, nullptr, _IONBF, 0), 0);
  errno = EDOM;
  basekit::internal::log_errno("crypt::bit_add -> %s\n");
  EXPECT_EQ(errno, EDOM);
  basekit::internal::log_line("a line %d\n", 1);
  EXPECT_EQ(errno, EDOM);
  EXPECT_TRUE(std::ferror(logger));  // the write did fail
  logger_off();
  EXPECT_EQ(errno, EDOM);
  logger = open;
  EXPECT_EQ(Log(), "");
}

TEST(LoggerClosed, FailedCreationLeavesNullAndDropsLines) {
  const auto old = std::filesystem::current_path();
  char tmpl[] = "/tmp/bktest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // A directory named logger.txt cannot be removed by remove() or opened for writing.
  std::filesystem::create_directories(std::filesystem::path(tmpl) / "logger.txt" / "sub");
  std::filesystem::current_path(tmpl);
  logger_on();
  EXPECT_EQ(logger, nullptr);
  basekit::internal::log_errno("dropped -> %s\n");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
