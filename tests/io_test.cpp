#include "basekit/io.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bktest.h"

namespace {

// Standard input read from a pipe that the test feeds; fd 0 and the stdin
// stream are restored afterwards.
class IoTest : public bktest::LogTest {
 protected:
  void SetUp() override {
    bktest::LogTest::SetUp();
    saved_ = dup(STDIN_FILENO);
    ASSERT_GE(saved_, 0);
    Reopen();
  }

  void TearDown() override {
    CloseInput();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    __fpurge(stdin);
    clearerr(stdin);
    EXPECT_EQ(Log(), "");  // line input never logs
    bktest::LogTest::TearDown();
  }

  // A fresh, empty pipe on fd 0 and a stdin stream with nothing buffered.
  void Reopen() {
    CloseInput();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    close(fds[0]);
    writer_ = fds[1];
    __fpurge(stdin);
    clearerr(stdin);
  }

  void Feed(const std::string& bytes) {
    ASSERT_GE(writer_, 0);
    ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void CloseInput() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

  // The next line read, fed with "next\n" first: tells what was left unread.
  std::string NextLine() {
    Feed("next\n");
    char buf[64];
    uint64_t n = sizeof buf;
    EXPECT_EQ(read_stdin(buf, &n), 1);
    return std::string(buf, n == 0 ? 0 : std::strlen(buf));
  }

 private:
  int saved_ = -1;
  int writer_ = -1;
};

TEST_F(IoTest, ReadsOneLineAndDiscardsTheBufferedRest) {
  const uint64_t kBig = UINT64_MAX;
  const uint64_t kWraps = (uint64_t{1} << 32) + 1;  // truncates to 1 as an int
  const struct {
    const char* name;
    std::string input;
    bool close;  // end of input after `input`
    uint64_t capacity;
    int result;
    std::string bytes;  // the start of the buffer afterwards
    uint64_t length;    // *length afterwards
    std::string next;   // the next line read after "next\n" is fed
  } cases[] = {
      {"line", "abc\n", false, 10, 1, std::string("abc\0", 4), 4, "next"},
      {"last line without newline", "abc", true, 10, 1, std::string("abc\0", 4), 3, ""},
      {"empty line", "\n", false, 10, 1, std::string("\0", 1), 1, "next"},
      {"newline fills the buffer", "abc\n", false, 5, 1, std::string("abc\0", 4), 4, "next"},
      {"newline left unread", "abc\n", false, 4, 1, std::string("abc\0", 4), 3, "next"},
      {"longer than capacity", "abcdefghij\nsecond\n", false, 4, 1, std::string("abc\0", 4), 3,
       "next"},
      // Room for the terminator alone: nothing is read, so nothing was buffered.
      {"capacity 1", "abc\n", false, 1, 1, std::string("\0#", 2), 0, "abc"},
      {"capacity 0", "abc\n", false, 0, 0, "####", 0, "abc"},
      {"end of input", "", true, 10, 0, "####", 10, ""},
      {"zero character keeps a later newline", std::string("ab\0cd\n", 6), false, 10, 1,
       std::string("ab\0cd\n\0", 7), 2, "next"},
      {"zero character in a cut line", std::string("ab\0cd\n", 6), false, 6, 1,
       std::string("ab\0cd\0", 6), 2, "next"},
      {"capacity above INT_MAX", "hello\n", false, kBig, 1, std::string("hello\0", 6), 6, "next"},
      {"capacity that wraps as an int", "hello\n", false, kWraps, 1, std::string("hello\0", 6), 6,
       "next"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    Feed(c.input);
    if (c.close) CloseInput();
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    uint64_t n = c.capacity;
    EXPECT_EQ(read_stdin(buf, &n), c.result);
    EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes);
    EXPECT_EQ(n, c.length);
    if (!c.close) {
      EXPECT_EQ(NextLine(), c.next);
    }
  }
}

TEST_F(IoTest, EndOfInputLeavesBufferAndLengthAsTheyWere) {
  Feed("only\n");
  CloseInput();
  char buf[16] = "sentinel";
  uint64_t n = sizeof buf;
  ASSERT_EQ(read_stdin(buf, &n), 1);
  EXPECT_STREQ(buf, "only");
  EXPECT_EQ(n, 5u);
  n = sizeof buf;
  std::strcpy(buf, "sentinel");
  EXPECT_EQ(read_stdin(buf, &n), 0);
  EXPECT_EQ(read_stdin(buf, &n), 0);
  EXPECT_STREQ(buf, "sentinel");
  EXPECT_EQ(n, sizeof buf);
}

TEST_F(IoTest, NullArgumentsLeaveInputUntouched) {
  Feed("keep\n");
  uint64_t n = 10;
  EXPECT_EQ(read_stdin(nullptr, &n), -1);
  EXPECT_EQ(n, 10u);
  char buf[16];
  EXPECT_EQ(read_stdin(buf, nullptr), -1);
  EXPECT_EQ(read_stdin(buf, &n), 1);
  EXPECT_STREQ(buf, "keep");
}

TEST_F(IoTest, SuccessiveLinesOfARegularFile) {
  // Standard input opened on a file rather than a pipe.
  const std::string path = dir() + "/input.txt";
  bktest::WriteFile(path, "first\n");
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  char buf[16];
  uint64_t n = sizeof buf;
  EXPECT_EQ(read_stdin(buf, &n), 1);
  EXPECT_STREQ(buf, "first");
  EXPECT_EQ(n, 6u);
  n = sizeof buf;
  EXPECT_EQ(read_stdin(buf, &n), 0);
}

}  // namespace
