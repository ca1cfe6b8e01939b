// Whole-file reading and counting, the file record, and their failure paths.
#include "basekit/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "basekit/ptrop.h"
#include "bktest.h"

namespace {

using bktest::Line;

const char kOpen[] = "file::file_open -> %s\n";
const char kClose[] = "file::file_close -> %s\n";
const char kToString2[] = "file::file_to_string_2 -> %s\n";
const char kCreate[] = "file::file_create -> %s\n";
const char kDestroy[] = "file::file_destroy -> %s\n";

// What each reader gives, as bytes; the terminator of the first two is
// checked at the position that the file's length gives.
std::string ToString1(const char* p, uint64_t n) {
  char* s = file_to_string_1(p);
  if (s == nullptr) return "<null>";
  std::string out(s, n);
  if (s[n] != '\0') out += "<unterminated>";
  deallocate_1D_c(s);
  return out;
}

std::string ToString2(const char* p, uint64_t n) {
  char* s = file_to_string_2(p);
  if (s == nullptr) return "<null>";
  std::string out(s, n);
  if (s[n] != '\0') out += "<unterminated>";
  deallocate_1D_c(s);
  return out;
}

std::string ToString3(const char* p, uint64_t* l) {
  *l = 12345;
  char* s = file_to_string_3(p, l);
  if (s == nullptr) return "<null>";
  std::string out(s, *l);
  deallocate_1D_c(s);
  return out;
}

// The count that file_count_occurrence gives: before the first zero byte.
uint64_t CountBeforeZero(const std::string& bytes, char c) {
  if (c == '\0') return 0;
  const std::string head = bytes.substr(0, bytes.find('\0'));
  return static_cast<uint64_t>(std::count(head.begin(), head.end(), c));
}

// Every reader and counter agrees with the bytes of the file at p.
void ExpectReadsAs(const std::string& p, const std::string& bytes) {
  const uint64_t n = bytes.size();
  EXPECT_EQ(file_length(p.c_str()), n);
  EXPECT_EQ(file_count_line(p.c_str()),
            static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  EXPECT_EQ(ToString1(p.c_str(), n), bytes);
  EXPECT_EQ(ToString2(p.c_str(), n), bytes);
  uint64_t l = 0;
  EXPECT_EQ(ToString3(p.c_str(), &l), bytes);
  EXPECT_EQ(l, n);
  for (const char c : {'\n', 'a', 'x', '\0'})
    EXPECT_EQ(file_count_occurrence(p.c_str(), c), CountBeforeZero(bytes, c)) << int(c);
}

// Pseudo-random bytes with lines of varying length and no zero byte.
std::string Text(std::size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 24;
    s[i] = r < 8 ? '\n' : static_cast<char>(r % 255 + 1);
  }
  return s;
}

class FileTest : public bktest::LogTest {
 protected:
  std::string Path(const std::string& name) const { return dir() + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    bktest::WriteFile(Path(name), bytes);
    return Path(name);
  }
};

TEST_F(FileTest, CountsAndReadsSmallFiles) {
  const struct {
    const char* name;
    std::string bytes;
    uint64_t lines;
    uint64_t length;
  } cases[] = {
      {"letter newline letter", "a\nb", 1, 3},
      {"with a final newline", "a\nb\n", 2, 4},
      {"empty", "", 0, 0},
      {"newline alone", "\n", 1, 1},
      {"no newline", "xax", 0, 3},
      {"carriage returns are characters", "a\r\nb\r\n", 2, 6},
      {"zero byte", std::string("ax\0a\nx\n", 7), 2, 7},
      {"zero byte first", std::string("\0a\n", 3), 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = Write("small", c.bytes);
    EXPECT_EQ(file_count_line(p.c_str()), c.lines);
    EXPECT_EQ(file_length(p.c_str()), c.length);
    ExpectReadsAs(p, c.bytes);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, EmptyFileGivesEachReadersEmptyResult) {
  const std::string p = Write("empty", "");
  char* s1 = file_to_string_1(p.c_str());
  char* s2 = file_to_string_2(p.c_str());
  uint64_t l = 7;
  char* s3 = file_to_string_3(p.c_str(), &l);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s1[0], '\0');
  EXPECT_EQ(s2[0], '\0');
  EXPECT_EQ(s3[0], '\0');  // the first buffer's one zero character
  EXPECT_EQ(l, 0u);
  deallocate_1D_c(s1);
  deallocate_1D_c(s2);
  deallocate_1D_c(s3);
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, OccurrencesOfEveryCharacterStopAtTheFirstZero) {
  std::string bytes;
  for (int c = 1; c < 256; ++c)
    bytes.append(static_cast<std::size_t>(c % 3 + 1), static_cast<char>(c));
  const std::string counted = bytes;
  bytes += '\0';
  bytes += counted;  // not counted
  const std::string p = Write("all", bytes);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(file_count_occurrence(p.c_str(), static_cast<char>(c)), c == 0 ? 0u : c % 3 + 1u)
        << c;
  }
  EXPECT_EQ(file_length(p.c_str()), bytes.size());
  EXPECT_EQ(file_count_line(p.c_str()), 2u * ('\n' % 3 + 1));
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, LargeFilesReadIdenticallyAcrossBlocks) {
  const std::size_t kB = std::size_t{64} * 1024;
  for (const std::size_t n : {std::size_t{4095}, std::size_t{4096}, kB - 1, kB, kB + 1, 2 * kB,
                              3 * kB + 5, std::size_t{5} * 1024 * 1024 + 17}) {
    SCOPED_TRACE(n);
    ExpectReadsAs(Write("large", Text(n, static_cast<uint32_t>(n))),
                  Text(n, static_cast<uint32_t>(n)));
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, ProcFilesReadToTheirEnd) {
  // Regular files that report size 0; the command line holds zero bytes.
  for (const char* p : {"/proc/version", "/proc/self/cmdline"}) {
    SCOPED_TRACE(p);
    const std::string bytes = bktest::ReadFile(p);
    ASSERT_FALSE(bytes.empty());
    ExpectReadsAs(p, bytes);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, DirectoryOpensButHasNoCharacters) {
  // fopen accepts a directory for reading; its first read fails.
  ExpectReadsAs(dir(), "");
  EXPECT_EQ(Log(), "");
}

// Feeds the FIFO at `path` from a thread: one writer per round. A writer
// after the first waits until the reading thread is blocked opening the FIFO
// again, so each round reaches exactly one open of the reader.
class FifoFeeder {
 public:
  FifoFeeder(std::string path, std::vector<std::string> rounds)
      : path_(std::move(path)),
        reader_(static_cast<pid_t>(syscall(SYS_gettid))),
        thread_([this, rounds = std::move(rounds)] {
          bool first = true;
          for (const std::string& bytes : rounds) {
            if (!first && !WaitForReaderToOpen()) break;
            first = false;
            const int fd = open(path_.c_str(), O_WRONLY);
            if (fd < 0) break;
            for (std::size_t done = 0; done < bytes.size();) {
              const ssize_t r = write(fd, bytes.data() + done, bytes.size() - done);
              if (r <= 0) break;
              done += static_cast<std::size_t>(r);
            }
            close(fd);
          }
          done_ = true;
        }) {}

  ~FifoFeeder() {
    // A writer still waiting for its reader (a failed test) is let go.
    stop_ = true;
    while (!done_) {
      const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) {
        char buf[4096];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
      }
      usleep(1000);
    }
    thread_.join();
  }

 private:
  bool WaitForReaderToOpen() const {
    const std::string file = "/proc/self/task/" + std::to_string(reader_) + "/syscall";
    const std::string blocked_in_open = std::to_string(SYS_openat) + " ";
    while (!stop_) {
      if (bktest::ReadFile(file).rfind(blocked_in_open, 0) == 0) return true;
      usleep(200);
    }
    return false;
  }

  std::string path_;
  pid_t reader_;
  std::atomic<bool> done_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class FileFifoTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    old_ = std::signal(SIGPIPE, SIG_IGN);
    fifo_ = Path("fifo");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override {
    std::signal(SIGPIPE, old_);
    FileTest::TearDown();
  }
  std::string fifo_;

 private:
  void (*old_)(int) = nullptr;
};

TEST_F(FileFifoTest, SinglePassReadersReadToTheEnd) {
  const std::string bytes = Text(300 * 1024 + 3, 7);  // several pipe buffers
  const uint64_t n = bytes.size();
  const uint64_t lines = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  {
    FifoFeeder feed(fifo_, {bytes});
    EXPECT_EQ(file_length(fifo_.c_str()), n);
  }
  {
    FifoFeeder feed(fifo_, {bytes});
    EXPECT_EQ(file_count_line(fifo_.c_str()), lines);
  }
  {
    FifoFeeder feed(fifo_, {bytes});
    EXPECT_EQ(ToString2(fifo_.c_str(), n), bytes);
  }
  {
    FifoFeeder feed(fifo_, {bytes});
    uint64_t l = 0;
    EXPECT_EQ(ToString3(fifo_.c_str(), &l), bytes);
    EXPECT_EQ(l, n);
  }
  {
    FifoFeeder feed(fifo_, {bytes});
    EXPECT_EQ(file_count_occurrence(fifo_.c_str(), '\n'), lines);
  }
  {
    FifoFeeder feed(fifo_, {""});
    uint64_t l = 9;
    EXPECT_EQ(ToString3(fifo_.c_str(), &l), "");
    EXPECT_EQ(l, 0u);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileFifoTest, CountingPassSizesTheFirstReader) {
  // The content changes between the counting pass and the reading pass.
  const struct {
    const char* name;
    std::string counted;
    std::string read;
    std::string expected;
  } cases[] = {
      {"grew", "abc", "abcdefgh", "abc"},
      {"grew across blocks", Text(70000, 1), Text(200000, 1), Text(70000, 1)},
      {"shrank", "abcdef", "xy", std::string("xy\0\0\0\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FifoFeeder feed(fifo_, {c.counted, c.read});
    EXPECT_EQ(ToString1(fifo_.c_str(), c.counted.size()), c.expected);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, MissingFileResults) {
  const std::string missing = Path("missing");
  const char* p = missing.c_str();
  const std::string open = Line(kOpen, ENOENT);
  bktest::FaultWindow w;  // counts what is left allocated
  EXPECT_EQ(file_count_line(p), 0u);
  EXPECT_EQ(Log(), open);
  ClearLog();
  EXPECT_EQ(file_length(p), 0u);
  EXPECT_EQ(Log(), open);
  ClearLog();
  EXPECT_EQ(ToString1(p, 0), "");
  EXPECT_EQ(Log(), open + open);
  ClearLog();
  EXPECT_EQ(file_to_string_2(p), nullptr);
  EXPECT_EQ(Log(), open + Line(kToString2, ENOENT));
  ClearLog();
  uint64_t l = 5;
  char* s3 = file_to_string_3(p, &l);
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3[0], '\0');
  EXPECT_EQ(l, 0u);
  deallocate_1D_c(s3);
  EXPECT_EQ(Log(), open);
  ClearLog();
  EXPECT_EQ(file_count_occurrence(p, 'a'), 0u);
  EXPECT_EQ(Log(), open + Line(kToString2, ENOENT));
  ClearLog();
  EXPECT_EQ(file_create(p), nullptr);
  EXPECT_EQ(Log(), open + Line(kToString2, ENOENT));
  w.stop();
  if (bktest::FaultInjectionAvailable()) {
    EXPECT_EQ(w.live_blocks(), 0u);
  }
}

TEST_F(FileTest, OpenAndClose) {
  const std::string p = Write("f", "x");
  FILE* f = file_open(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  file_close(f);
  EXPECT_EQ(Log(), "");

  EXPECT_EQ(file_open(Path("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(Log(), Line(kOpen, ENOENT));
  ClearLog();
  EXPECT_EQ(file_open(dir().c_str(), "w"), nullptr);  // a directory is not writable
  EXPECT_EQ(Log(), Line(kOpen, EISDIR));
  ClearLog();

  PresetErrno();
  EXPECT_EQ(file_open(nullptr, "r"), nullptr);
  EXPECT_EQ(file_open(p.c_str(), nullptr), nullptr);
  file_close(nullptr);
  EXPECT_EQ(Log(),
            Line(kOpen, kPresetErrno) + Line(kOpen, kPresetErrno) + Line(kClose, kPresetErrno));
  ClearLog();

  // A close whose descriptor is already gone fails; the stream is released anyway.
  f = file_open(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  close(fileno(f));
  file_close(f);
  EXPECT_EQ(Log(), Line(kClose, EBADF));
}

TEST_F(FileTest, RecordHoldsPathContentAndLength) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "one\ntwo\n"},
      {"empty", ""},
      {"zero byte", std::string("ab\0cd", 5)},
      {"large", Text(200000, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = Write("rec", c.bytes);
    bktest::FaultWindow w;
    t_file* r = file_create(p.c_str());
    w.stop();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->f, nullptr);
    ASSERT_NE(r->p, nullptr);
    EXPECT_NE(r->p, p.c_str());
    EXPECT_STREQ(r->p, p.c_str());
    EXPECT_EQ(r->l, c.bytes.size());
    ASSERT_NE(r->s, nullptr);
    EXPECT_EQ(std::string(r->s, r->l), c.bytes);
    EXPECT_EQ(r->s[r->l], '\0');
    // A snapshot: later changes of the file do not reach it.
    bktest::WriteFile(p, "changed");
    EXPECT_EQ(std::string(r->s, r->l), c.bytes);
    file_destroy(r);
    if (bktest::FaultInjectionAvailable()) {
      EXPECT_EQ(w.live_blocks(), 0u);
    }
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, RecordReleaseAndNullArguments) {
  // A record whose parts were taken away by its holder is still released.
  t_file* r = file_create(Write("f", "x").c_str());
  ASSERT_NE(r, nullptr);
  deallocate_1D_c(r->s);
  r->s = nullptr;
  file_destroy(r);
  EXPECT_EQ(Log(), "");

  PresetErrno();
  file_destroy(nullptr);
  EXPECT_EQ(file_create(nullptr), nullptr);
  EXPECT_EQ(Log(), Line(kDestroy, kPresetErrno) + Line(kCreate, kPresetErrno));
}

}  // namespace
