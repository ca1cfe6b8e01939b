#include "basekit/io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

  // Writes each piece after its delay, from a thread that does not take
  // SIGALRM, then ends the input if `close` is set. Join before the next feed.
  std::thread FeedLater(std::vector<std::pair<int, std::string>> pieces, bool close) {
    const int fd = writer_;
    if (close) writer_ = -1;
    return std::thread([fd, pieces, close] {
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
      for (const auto& [ms, bytes] : pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
          std::abort();
      }
      if (close) ::close(fd);
    });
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
      // The rest of a long line is dropped, also past what stdin buffers.
      {"longer than the stream's buffer", std::string(10000, 'x') + "\n", false, 8, 1,
       std::string("xxxxxxx\0", 8), 7, "next"},
      {"long line at the end of input", std::string(10000, 'x'), true, 8, 1,
       std::string("xxxxxxx\0", 8), 7, ""},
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

// The rest of a cut line that has not arrived yet is waited for and dropped
// with the line: the next call reads the next line.
TEST_F(IoTest, RestOfACutLineIsDroppedWhenItArrives) {
  Feed("abcdefgh");
  std::thread writer = FeedLater({{50, "ijk"}, {50, "lmn\n"}}, false);
  char buf[8];
  uint64_t n = 4;
  EXPECT_EQ(read_stdin(buf, &n), 1);
  writer.join();
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(NextLine(), "next");
}

// A terminal: a typed line longer than the buffer, past the 1024 bytes that
// stdin buffers for a terminal, is gone whole; the next line is read next.
TEST_F(IoTest, TerminalLineLongerThanTheBufferIsGoneWhole) {
  // The stream buffer a program reading a terminal starts with (this one has
  // sized its own for the pipes already); a block of the usual size after.
  static char tty_buffer[1024], usual_buffer[BUFSIZ];
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios mode;
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nobody reads the echo
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  ASSERT_EQ(dup2(slave, STDIN_FILENO), STDIN_FILENO);
  close(slave);
  __fpurge(stdin);
  clearerr(stdin);
  ASSERT_EQ(std::setvbuf(stdin, tty_buffer, _IOLBF, sizeof tty_buffer), 0);
  const std::string typed = std::string(3000, 'y') + "\n" + "second\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  char buf[16];
  uint64_t n = 5;
  EXPECT_EQ(read_stdin(buf, &n), 1);
  EXPECT_STREQ(buf, "yyyy");
  n = sizeof buf;
  EXPECT_EQ(read_stdin(buf, &n), 1);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(n, 7u);
  close(master);
  std::setvbuf(stdin, usual_buffer, _IOFBF, sizeof usual_buffer);
}

// SIGALRM handled without SA_RESTART: reads interrupted before the first
// character, between characters of the line and while a cut line's rest is
// dropped are tried again, with a single alarm and with a periodic timer.
class IoSignalTest : public IoTest {
 protected:
  static void OnAlarm(int) { alarms = alarms + 1; }
  static inline volatile sig_atomic_t alarms = 0;

  void SetUp() override {
    IoTest::SetUp();
    struct sigaction sa = {};
    sa.sa_handler = OnAlarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read fails with EINTR
    ASSERT_EQ(sigaction(SIGALRM, &sa, nullptr), 0);
    alarms = 0;
  }
  void TearDown() override {
    Timer(0, 0);
    // An alarm raised just before the timer stopped may still be delivered
    // (valgrind holds signals back): ignored, not fatal under the default.
    signal(SIGALRM, SIG_IGN);
    IoTest::TearDown();
  }
  static void Timer(long first_us, long every_us) {
    itimerval t = {};
    t.it_value.tv_usec = first_us;
    t.it_interval.tv_usec = every_us;
    setitimer(ITIMER_REAL, &t, nullptr);
  }
};

TEST_F(IoSignalTest, InterruptedReadsAreTriedAgain) {
  const struct {
    const char* name;
    long first_us, every_us;
  } timers[] = {{"one alarm", 20000, 0}, {"every millisecond", 1000, 1000}};
  for (const auto& timer : timers) {
    SCOPED_TRACE(timer.name);
    // Characters before and after the interruption make one line.
    Reopen();
    Feed("abc");
    alarms = 0;
    Timer(timer.first_us, timer.every_us);
    std::thread writer = FeedLater({{100, "def\n"}}, false);
    char buf[16];
    uint64_t n = sizeof buf;
    errno = EDOM;
    EXPECT_EQ(read_stdin(buf, &n), 1);
    EXPECT_EQ(errno, EDOM);
    writer.join();
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(n, 7u);
    EXPECT_GT(alarms, 0);

    // Nothing yet when the alarm comes, then a line, then a line again.
    for (int k = 0; k < 2; ++k) {
      writer = FeedLater({{60, "late\n"}}, false);
      n = sizeof buf;
      EXPECT_EQ(read_stdin(buf, &n), 1);
      writer.join();
      EXPECT_STREQ(buf, "late");
    }

    // The rest of a cut line arrives after the alarm and is still dropped.
    Feed("abcdefgh");
    writer = FeedLater({{60, "ijk\n"}}, false);
    n = 4;
    EXPECT_EQ(read_stdin(buf, &n), 1);
    writer.join();
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(NextLine(), "next");

    // A real end of input still gives 0.
    writer = FeedLater({{60, ""}}, true);
    n = sizeof buf;
    std::strcpy(buf, "kept");
    EXPECT_EQ(read_stdin(buf, &n), 0);
    writer.join();
    EXPECT_STREQ(buf, "kept");
    EXPECT_EQ(n, sizeof buf);
    Timer(0, 0);
  }
}

// A read error (not a signal) before the first character gives 0; errno is
// kept.
TEST_F(IoTest, ReadErrorGivesZero) {
  CloseInput();
  const int fd = open("/proc/self/mem", O_RDONLY);  // reading offset 0 fails with EIO
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, STDIN_FILENO), STDIN_FILENO);
  close(fd);
  __fpurge(stdin);
  clearerr(stdin);
  char buf[16] = "kept";
  uint64_t n = sizeof buf;
  errno = EDOM;
  EXPECT_EQ(read_stdin(buf, &n), 0);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(n, sizeof buf);
  EXPECT_TRUE(std::ferror(stdin));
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
