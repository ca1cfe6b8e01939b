#include "basekit/logger.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "basekit/internal/diag.h"
#include "bktest.h"

namespace {

using bktest::Line;

class LoggerTest : public bktest::LogTest {};

TEST_F(LoggerTest, LineCarriesErrnoTextAndLeavesErrno) {
  errno = ENOENT;
  basekit::log_errno("crypt::bit_add -> %s\n");
  EXPECT_EQ(errno, ENOENT);
  errno = EACCES;
  basekit::log_errno("str :: str_extract :: %s");
  EXPECT_EQ(Log(),
            Line("crypt::bit_add -> %s\n", ENOENT) + Line("str :: str_extract :: %s", EACCES));
}

TEST_F(LoggerTest, OnTruncatesAnOldLog) {
  basekit::log_line("old %d\n", 1);
  logger_off();
  logger_on();
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "");
}

TEST_F(LoggerTest, OffClosesAndDropsLaterLines) {
  basekit::log_line("kept\n");
  logger_off();
  EXPECT_EQ(logger, nullptr);
  basekit::log_errno("dropped -> %s\n");  // must not crash or print
  logger_off();                           // a second close is harmless
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "kept\n");
  logger_on();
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
  basekit::log_errno("dropped -> %s\n");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
