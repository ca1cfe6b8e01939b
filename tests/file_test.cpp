// Whole-file reading and counting, the file record, and their failure paths.
#include "basekit/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "basekit/internal/byte_count.h"
#include "basekit/logger.h"
#include "basekit/ptrop.h"
#include "bktest.h"
#include "read_fault.h"

namespace basekit::internal {
// Names a path in the tests' output.
void PrintTo(Path path, std::ostream* os) { *os << path_name(path); }
}  // namespace basekit::internal

namespace {

using bktest::Line;

// Formats of the expected log lines: Line joins one of them with an errno value, and a test
// compares the result with the whole of Log(), so a surplus line fails as surely as a missing one.
const char kOpen[] = "file::file_open -> %s\n";
const char kClose[] = "file::file_close -> %s\n";
const char kToString2[] = "file::file_to_string_2 -> %s\n";
const char kCreate[] = "file::file_create -> %s\n";
const char kDestroy[] = "file::file_destroy -> %s\n";
const char kCountLine[] = "file::file_count_line -> %s\n";
const char kLength[] = "file::file_length -> %s\n";
const char kToString1[] = "file::file_to_string_1 -> %s\n";
const char kToString3[] = "file::file_to_string_3 -> %s\n";

// What each reader gives, as bytes; the terminator of the first two is
// checked at the position that the file's length gives.
std::string ToString1(const char* p, uint64_t n) {
  // A null result becomes the text "<null>", so that a failed read shows up in an ordinary string
  // comparison instead of crashing the helper.
  char* s = file_to_string_1(p);
  if (s == nullptr) return "<null>";
  // The length comes from the caller and not from strlen, so bytes after a zero byte are kept. n
  // must not exceed the real content, since the copy and the terminator check read up to and
  // including s[n].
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

// Presets *l to 12345, so a reader that forgets to store a length cannot pass by luck. The
// reported length is the one used to copy, and for that reason no separate length is taken.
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
  // The zero byte ends the counted stretch and is itself outside it, so the count asked for it is
  // 0 whatever the file holds.
  if (c == '\0') return 0;
  // Without a zero byte find gives npos and substr keeps everything. With "ax\0a\nx\n" the head is
  // "ax": one 'a' is counted and no newline, although the file has two lines.
  const std::string head = bytes.substr(0, bytes.find('\0'));
  return static_cast<uint64_t>(std::count(head.begin(), head.end(), c));
}

// Every reader and counter agrees with the bytes of the file at p.
void ExpectReadsAs(const std::string& p, const std::string& bytes) {
  // The expected values come from the bytes alone, computed with standard algorithms, so the
  // readers are checked against something that shares no code with them. The line count runs over
  // the whole content, while the occurrence counts stop at the first zero byte.
  const uint64_t n = bytes.size();
  EXPECT_EQ(file_length(p.c_str()), n);
  EXPECT_EQ(file_count_line(p.c_str()),
            static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  EXPECT_EQ(ToString1(p.c_str(), n), bytes);
  EXPECT_EQ(ToString2(p.c_str(), n), bytes);
  uint64_t l = 0;
  EXPECT_EQ(ToString3(p.c_str(), &l), bytes);
  EXPECT_EQ(l, n);
  // The newline is included because it separates the two counters: after a zero byte
  // file_count_line still counts it and file_count_occurrence does not.
  for (const char c : {'\n', 'a', 'x', '\0'})
    EXPECT_EQ(file_count_occurrence(p.c_str(), c), CountBeforeZero(bytes, c)) << int(c);
}

// Pseudo-random bytes with lines of varying length and no zero byte.
std::string Text(std::size_t n, uint32_t seed) {
  // The seed is passed by value and there is no other state, so equal arguments give equal bytes.
  // Callers rely on this when they call it once to write a file and again to say what it should
  // hold.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    // A linear congruential step, wrapping modulo 2^32 by the rules of unsigned arithmetic. The
    // low bits of such a generator repeat quickly, so the top eight are used.
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 24;
    // r below 8 gives a newline, and so does r = 9, as 9 % 255 + 1 is 10; that is about one byte
    // in 28. The + 1 keeps zero out: r = 254 gives 255, and r = 255 wraps to 1.
    s[i] = r < 8 ? '\n' : static_cast<char>(r % 255 + 1);
  }
  return s;
}

// Path only forms a name and creates nothing, which is how the tests get a missing file. Write
// creates the file and returns its path. Inside the fixture, Path means this method and hides the
// kernel type of the same name.
class FileTest : public bktest::LogTest {
 protected:
  std::string Path(const std::string& name) const { return dir() + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    bktest::WriteFile(Path(name), bytes);
    return Path(name);
  }
};

TEST_F(FileTest, CountsAndReadsSmallFiles) {
  // The contents with a zero byte are built with an explicit length, because the constructor from
  // a plain literal would stop at the zero. The line counts are counts of newlines: "a\nb" has 1,
  // though it shows two lines of text.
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
    // The literal numbers are checked beside ExpectReadsAs, which computes its own; a mistake in
    // that helper would show here.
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
  // Starts away from 0, so the later check proves that the reader stored the length itself.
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
  // Value c appears c % 3 + 1 times, so neighbours differ: 1 twice, 2 three times, 3 once.
  // Counting the wrong neighbour would give a wrong number.
  for (int c = 1; c < 256; ++c)
    bytes.append(static_cast<std::size_t>(c % 3 + 1), static_cast<char>(c));
  const std::string counted = bytes;
  bytes += '\0';
  bytes += counted;  // not counted
  const std::string p = Write("all", bytes);
  // Runs through 255, so values that turn negative in a signed char are looked for as well.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(file_count_occurrence(p.c_str(), static_cast<char>(c)), c == 0 ? 0u : c % 3 + 1u)
        << c;
  }
  EXPECT_EQ(file_length(p.c_str()), bytes.size());
  // The line counter does not stop at the zero. A newline is 10, and 10 % 3 + 1 is 2 in each half,
  // so 4 in all.
  EXPECT_EQ(file_count_line(p.c_str()), 2u * ('\n' % 3 + 1));
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, LargeFilesReadIdenticallyAcrossBlocks) {
  // This is 64 KiB, 65536 bytes. The sizes lie just under, at and just over multiples of 4096 and
  // of this value, where a reader working in blocks would lose or repeat a byte.
  const std::size_t kB = std::size_t{64} * 1024;
  for (const std::size_t n : {std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                              std::size_t{8192}, kB - 1, kB, kB + 1, 2 * kB, 3 * kB + 5, 4 * kB,
                              4 * kB + 1, 16 * kB, std::size_t{5} * 1024 * 1024 + 17}) {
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
    // An empty reference would let every comparison pass without testing anything.
    ASSERT_FALSE(bytes.empty());
    ExpectReadsAs(p, bytes);
  }
  EXPECT_EQ(Log(), "");
}

// ---- read errors and descriptors ---------------------------------------------

// The descriptors the process holds.
int OpenDescriptors() {
  // The count includes ".", ".." and the descriptor that opendir itself uses. That surplus is the
  // same in each call, so only the difference between two calls means something.
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// Each routine that reads a file, the line it writes when a read fails, and
// a call that says whether it gave its failure result (0, null; *l 0).
struct Reader {
  const char* name;
  const char* line;
  bool (*fails)(const char* p);
};
// Turns a pointer result into "did it fail", and frees a result that was not expected, so that a
// wrong success is not reported as a leak too.
bool Released(char* s) {
  if (s == nullptr) return true;
  deallocate_1D_c(s);
  return false;
}
// The last two entries expect the line of file_to_string_2, because that is the name under which
// file_count_occurrence and file_create report a failed read. The lambdas capture nothing, which
// lets them convert to the plain function pointer in Reader.
const Reader kReaders[] = {
    {"file_count_line", kCountLine, [](const char* p) { return file_count_line(p) == 0; }},
    {"file_length", kLength, [](const char* p) { return file_length(p) == 0; }},
    {"file_to_string_1", kToString1, [](const char* p) { return Released(file_to_string_1(p)); }},
    {"file_to_string_2", kToString2, [](const char* p) { return Released(file_to_string_2(p)); }},
    {"file_to_string_3", kToString3,
     [](const char* p) {
       // A failing reader must set the length to 0 as well as return null, and the 7 makes an
       // untouched length visible.
       uint64_t l = 7;
       return Released(file_to_string_3(p, &l)) && l == 0;
     }},
    {"file_count_occurrence", kToString2,
     [](const char* p) { return file_count_occurrence(p, 'a') == 0; }},
    {"file_create", kToString2,
     [](const char* p) {
       t_file* r = file_create(p);
       if (r == nullptr) return true;
       file_destroy(r);
       return false;
     }},
};

TEST_F(FileTest, DirectoryIsAReadError) {
  // fopen accepts a directory for reading; its first read fails.
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    ClearLog();
    // Taken before the window opens, so that the memory opendir uses is not counted as the
    // reader's.
    const int fds = OpenDescriptors();
    bktest::FaultWindow w;
    EXPECT_TRUE(r.fails(dir().c_str()));
    // Stopped before the checks, which build strings of their own that would otherwise be counted.
    w.stop();
    // Exactly one line, from the read: opening succeeded, so there is no line from file_open.
    EXPECT_EQ(Log(), Line(r.line, EISDIR));
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(w.live_blocks(), 0u);
  }
}

// The sources of the read-failure sweeps: a file whose size fstat vouches
// for, one of a whole number of pages, a /proc file of reported size 0.
std::vector<std::string> ReadSources(const std::string& dir) {
  // 100001 is 24 * 4096 + 1697, so this file ends inside a page, while the next one, of 12288
  // bytes, ends exactly on a page boundary.
  bktest::WriteFile(dir + "/odd", Text(100001, 9));
  bktest::WriteFile(dir + "/pages", Text(3 * 4096, 10));
  return {dir + "/odd", dir + "/pages", "/proc/version"};
}

TEST_F(FileTest, ReadFailuresAreFailures) {
  for (const std::string& p : ReadSources(dir())) {
    for (const Reader& r : kReaders) {
      SCOPED_TRACE(p + ": " + r.name);
      // The 1st, 2nd ... read fails until a call makes fewer reads.
      for (long k = 1;; ++k) {
        ClearLog();
        const int fds = OpenDescriptors();
        bktest::FaultWindow w;
        long injected = 0;
        bool failed = false;
        {
          // The injection lasts only for this inner scope. It must be over before OpenDescriptors
          // and Log run, so that they meet no fault, and its count has to be read while the object
          // still exists.
          bktest::FailRead fail(EIO, k);
          failed = r.fails(p.c_str());
          injected = fail.injected();
        }
        w.stop();
        EXPECT_EQ(OpenDescriptors(), fds) << "read " << k;
        EXPECT_EQ(w.live_blocks(), 0u) << "read " << k;
        // Nothing injected means that the call finished in fewer than k reads. A reader that makes
        // three reads fails for k = 1, 2 and 3, then runs undisturbed for k = 4, must leave the
        // log empty, and ends the loop.
        if (injected == 0) {
          EXPECT_EQ(Log(), "");
          break;
        }
        // The sources are not empty and each has lines, so a 0 from a counter here stands for a
        // failure and not for an honest count.
        EXPECT_TRUE(failed) << "read " << k;
        EXPECT_EQ(Log(), Line(r.line, EIO)) << "read " << k;
      }
    }
  }
}

TEST_F(FileTest, InterruptedReadsAreRetried) {
  for (const std::string& p : ReadSources(dir())) {
    SCOPED_TRACE(p);
    const std::string bytes = bktest::ReadFile(p);
    for (long k = 1; k <= 3; ++k) {
      bktest::FailRead fail(EINTR, k);
      // Cleared so that the check after the calls can tell whether an EINTR was left behind by a
      // read that was retried with success.
      errno = 0;
      ExpectReadsAs(p, bytes);
      EXPECT_EQ(errno, 0);
      // Guards the test itself: had no read been interrupted, the comparisons above would prove
      // nothing about retrying.
      EXPECT_GT(fail.injected(), 0);
    }
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, DescriptorsAreReleasedOnSuccessAndOnAMissingFile) {
  const std::string present = Write("present", Text(70000, 4));
  const std::string missing = Path("missing");
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    // Three ways through each routine: a normal read, an open that fails, and a file whose
    // reported size is 0. The descriptor count must come back to its start on each of them.
    for (const std::string& p : {present, missing, std::string("/proc/version")}) {
      const int fds = OpenDescriptors();
      (void)r.fails(p.c_str());  // the results are checked elsewhere
      EXPECT_EQ(OpenDescriptors(), fds) << p;
    }
  }
}

// ---- file_length: what fstat vouches for, and what must be read -------------

TEST_F(FileTest, LengthReadsAtMostTheBlockThatHoldsTheReportedEnd) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                              std::size_t{4097}, std::size_t{100001}, std::size_t{256 * 4096}}) {
    SCOPED_TRACE(n);
    const std::string p = Write("len", Text(n, 11));
    // With error 0 and position 0 this object serves only as a meter of the reads made while it
    // lives.
    bktest::FailRead count(0, 0);
    EXPECT_EQ(file_length(p.c_str()), n);
    // The largest file has 256 pages, so a length found by reading everything would need 1048576
    // bytes and break this limit. One page at most may be read to confirm the size that was
    // reported.
    EXPECT_LE(count.bytes(), 4096u);
    EXPECT_LE(count.reads(), 2);
  }
  EXPECT_EQ(Log(), "");
}

// The bytes that the reads of `p` give, read by hand.
std::string ReadByHand(const char* p) {
  std::string out;
  const int fd = open(p, O_RDONLY);
  if (fd < 0) return "<unopenable>";
  char buf[4096];
  // Goes on through short reads and stops at the end of the file or at an error. The result is
  // what this process can really get, whatever size the file reports.
  for (ssize_t r; (r = read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(r));
  close(fd);
  return out;
}

// What the length, the record and the counted reader say of the file at p,
// against the bytes it gives.
void ExpectLengthsOf(const char* p, const std::string& bytes) {
  EXPECT_EQ(file_length(p), bytes.size());
  t_file* r = file_create(p);
  // A failed assertion leaves only this helper, not the test that called it; here it keeps a null
  // record from being dereferenced.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->l, bytes.size());
  // One byte more than the length is compared, which checks the terminator too. The comparison
  // sits inside EXPECT_TRUE so that a mismatch does not print the whole content, as EXPECT_EQ
  // would.
  EXPECT_TRUE(std::string(r->s, r->l + 1) == bytes + '\0');
  file_destroy(r);
  uint64_t l = 0;
  EXPECT_TRUE(ToString3(p, &l) == bytes);
  EXPECT_EQ(l, bytes.size());
}

TEST_F(FileTest, LengthsAreThoseOfTheContentWhenAFileHoldsLessThanItsSize) {
  // With 4096-byte blocks the last block of 100001 bytes starts at 98304. Ending at 98000
  // therefore leaves that block empty, while ending at 99000 leaves 696 bytes in it, and the
  // length must be right in both cases.
  const struct {
    const char* name;
    std::size_t size;
    std::size_t end;  // where its reads end
  } cases[] = {
      {"one block, a quarter of it", 256, 64},
      {"ends early", 100001, 300},
      {"ends in the block before the last", 100001, 98000},
      {"ends in the last block", 100001, 99000},
      {"whole pages", 3 * 4096, 5000},
      {"nothing", 70000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Text(c.size, 17);
    const std::string p = Write("short", bytes);
    // Made after the file is written, and in force until the end of the round: the file keeps its
    // full size on disk while reads of it stop at c.end.
    bktest::EndReadsAt end(static_cast<long long>(c.end));
    ExpectLengthsOf(p.c_str(), bytes.substr(0, c.end));
    EXPECT_TRUE(ToString2(p.c_str(), c.end) == bytes.substr(0, c.end));
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, LengthsAreExactOnAPciConfigurationFileReadUnprivileged) {
  // These report 256 or 4096 bytes and give an unprivileged reader 64.
  std::vector<std::string> files;
  for (const char* dir : {"/proc/bus/pci/00", "/sys/bus/pci/devices"}) {
    DIR* d = opendir(dir);
    if (d == nullptr) continue;
    for (const dirent* e; (e = readdir(d)) != nullptr;) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // The second letter of the directory tells the two trees apart: under /proc the entry is the
      // file itself, under /sys it is a directory that holds a file named config.
      const std::string p = std::string(dir) + "/" + name + (dir[1] == 's' ? "/config" : "");
      struct stat st;
      if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) files.push_back(p);
    }
    closedir(d);
  }
  if (files.empty()) GTEST_SKIP() << "no PCI configuration files";
  std::fflush(nullptr);  // nothing of the log pending, for the child to write again
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    logger_off();  // the child's copy of the log: it leaves no descriptor open
    // A child that drops root; gtest's checks count there and tell by its status.
    if (geteuid() == 0 && setresgid(65534, 65534, 65534) != 0) _exit(3);
    // The user id is given up after the group ids, because a process that is no longer root may
    // not change its groups.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
    // Records whether at least one file gave less than its size. Without such a file the run shows
    // nothing about the case, and the parent reports a skip instead of a pass.
    bool short_one = false;
    for (const std::string& p : files) {
      SCOPED_TRACE(p);
      // Read here in the child, after root is dropped, because the amount such a file gives
      // depends on who reads it.
      const std::string bytes = ReadByHand(p.c_str());
      struct stat st;
      if (stat(p.c_str(), &st) == 0 && bytes.size() < static_cast<uint64_t>(st.st_size))
        short_one = true;
      ExpectLengthsOf(p.c_str(), bytes);
    }
    logger_off();  // the child's copy of the log, which nothing else closes
    // The result travels as the exit status: 1 for a failed check, 0 for success with a short file
    // seen, 2 when there was none, and 3 above for root not dropped. _exit avoids running the exit
    // handlers inherited from the parent.
    _exit(::testing::Test::HasFailure() ? 1 : short_one ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Must come before the status is decoded, since WEXITSTATUS has a meaning only for a child that
  // exited normally.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1) << "a length differs from the content";
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop root";
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "every PCI configuration file gives its size";
}

TEST_F(FileTest, LengthIsExactOnProcSysAndPipes) {
  // /proc reports size 0 and /sys one page, whatever they hold.
  std::vector<std::string> files = {"/proc/version", "/proc/self/cmdline"};
  for (const char* sys :
       {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"})
    if (access(sys, R_OK) == 0) files.push_back(sys);
  for (const std::string& p : files) {
    SCOPED_TRACE(p);
    const std::string bytes = bktest::ReadFile(p);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(file_length(p.c_str()), bytes.size());
  }
  for (const std::size_t n : {std::size_t{0}, std::size_t{4096}, std::size_t{300001}}) {
    SCOPED_TRACE(n);
    // A pipe reports no useful size, so the length can only come from reading to the end. 300001
    // bytes are more than a Linux pipe holds by default, so they cannot all be waiting at once.
    bktest::PipeFeeder pipe(Text(n, 12));
    EXPECT_EQ(file_length(pipe.path()), n);
  }
  EXPECT_EQ(Log(), "");
}

// ---- streams that cannot be read twice ---------------------------------------

TEST_F(FileTest, PipesAreReadOnceByEveryReader) {
  const std::string bytes = Text(300 * 1024 + 3, 13);
  const uint64_t n = bytes.size();
  {
    // Each call gets a feeder of its own, because bytes read from a pipe are gone. A reader that
    // measured first and read afterwards would find nothing the second time.
    bktest::PipeFeeder pipe(bytes);
    EXPECT_EQ(ToString1(pipe.path(), n), bytes);
  }
  {
    bktest::PipeFeeder pipe(bytes);
    t_file* r = file_create(pipe.path());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->l, n);
    EXPECT_EQ(std::string(r->s, r->l + 1), bytes + '\0');
    file_destroy(r);
  }
  {
    bktest::PipeFeeder pipe(bytes);
    EXPECT_EQ(ToString2(pipe.path(), n), bytes);
  }
  {
    bktest::PipeFeeder pipe(std::string(""));
    EXPECT_EQ(ToString1(pipe.path(), 0), "");
  }
  EXPECT_EQ(Log(), "");
}

// Feeds the FIFO at `path` from a thread: one writer per round. A writer
// after the first waits until the reading thread is blocked opening the FIFO
// again, so each round reaches exactly one open of the reader.
class FifoFeeder {
 public:
  // Must be constructed on the thread that will read the FIFO: the id taken here is the one the
  // writer later watches.
  FifoFeeder(std::string path, std::vector<std::string> rounds)
      : path_(std::move(path)),
        reader_(static_cast<pid_t>(syscall(SYS_gettid))),
        thread_([this, rounds = std::move(rounds)] {
          bool first = true;
          for (const std::string& bytes : rounds) {
            // Opening at once could attach this writer to the stream that the reader still holds
            // from the round before, and two rounds would run together. The first round has no
            // predecessor, and its open simply blocks until a reader arrives.
            if (!first && !WaitForReaderToOpen()) break;
            first = false;
            const int fd = open(path_.c_str(), O_WRONLY);
            if (fd < 0) break;
            // A write may take only part of the bytes, so it is repeated from where it stopped. An
            // error, such as a reader that has gone away, ends the round.
            for (std::size_t done = 0; done < bytes.size();) {
              const ssize_t r = write(fd, bytes.data() + done, bytes.size() - done);
              if (r <= 0) break;
              done += static_cast<std::size_t>(r);
            }
            // Closing the only writer is what lets the reader see the end of the file.
            close(fd);
          }
          // Reached on every way out of the loop, early breaks included; the destructor waits for
          // it before it joins.
          done_ = true;
        }) {}

  ~FifoFeeder() {
    // A writer still waiting for its reader (a failed test) is let go.
    stop_ = true;
    // Repeated because the writer may reach its blocking open only after one attempt has passed.
    // Each attempt acts as a short-lived reader: it releases a blocked open and drains bytes that
    // hold up a write.
    while (!done_) {
      // O_NONBLOCK lets this open return even if no writer is there; without it the destructor
      // could hang on a thread that has just finished.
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
    // On Linux this file begins with the number of the system call in which the thread is blocked,
    // and with the word "running" when it is not blocked.
    const std::string file = "/proc/self/task/" + std::to_string(reader_) + "/syscall";
    // The trailing space makes the match exact: a number such as 257 must not also match one that
    // merely starts with these digits.
    const std::string blocked_in_open = std::to_string(SYS_openat) + " ";
    while (!stop_) {
      // rfind with position 0 can match only at the start of the text, so this is a test for a
      // prefix.
      if (bktest::ReadFile(file).rfind(blocked_in_open, 0) == 0) return true;
      usleep(200);
    }
    return false;
  }

  std::string path_;
  pid_t reader_;
  std::atomic<bool> done_{false};
  std::atomic<bool> stop_{false};
  // Declared last on purpose: members are initialised in order of declaration, and the thread uses
  // the path, the reader's id and both flags as soon as it starts.
  std::thread thread_;
};

class FileFifoTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // By default, writing to a FIFO whose reader has left would kill the whole test process. With
    // the signal ignored, write returns an error and the feeder's loop ends; TearDown puts the old
    // handler back.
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
    // The two counters agree on this content because Text makes no zero byte, so the occurrence
    // count runs to the end as well.
    EXPECT_EQ(file_count_occurrence(fifo_.c_str(), '\n'), lines);
  }
  {
    // One round without bytes: the writer opens and closes, and the reader meets the end at once.
    // An empty list would have no writer at all, and the reader would wait for ever.
    FifoFeeder feed(fifo_, {""});
    uint64_t l = 9;
    EXPECT_EQ(ToString3(fifo_.c_str(), &l), "");
    EXPECT_EQ(l, 0u);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileFifoTest, FirstReaderAndRecordReadAFifoOnce) {
  // A second pass would wait for a writer that never comes.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short", "abc\n"},
      {"several pipe buffers", Text(200000, 1)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      FifoFeeder feed(fifo_, {c.bytes});
      EXPECT_EQ(ToString1(fifo_.c_str(), c.bytes.size()), c.bytes);
    }
    {
      FifoFeeder feed(fifo_, {c.bytes});
      t_file* r = file_create(fifo_.c_str());
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->l, c.bytes.size());
      EXPECT_EQ(std::string(r->s, r->l + 1), c.bytes + '\0');
      file_destroy(r);
    }
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, MissingFileResults) {
  const std::string missing = Path("missing");
  const char* p = missing.c_str();
  // Built before the window opens, so its memory does not appear in the final count of live
  // blocks.
  const std::string open = Line(kOpen, ENOENT);
  bktest::FaultWindow w;  // counts what is left allocated
  EXPECT_EQ(file_count_line(p), 0u);
  EXPECT_EQ(Log(), open);
  ClearLog();
  EXPECT_EQ(file_length(p), 0u);
  EXPECT_EQ(Log(), open);
  ClearLog();
  // For a missing file the first and third readers give an empty string while the second gives
  // null. The first also logs the failed open twice, the third once.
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
  EXPECT_EQ(w.live_blocks(), 0u);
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
  // Opening for writing fails at the open itself, unlike opening a directory for reading, which
  // fails only at the first read.
  EXPECT_EQ(file_open(dir().c_str(), "w"), nullptr);  // a directory is not writable
  EXPECT_EQ(Log(), Line(kOpen, EISDIR));
  ClearLog();

  // One preset serves three calls. Each logged line must carry this value, so refusing a null
  // argument and writing the log must both leave errno as it was.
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
  // Nothing may open a file between this line and file_close: the freed number would be handed out
  // again, and the close would then succeed on a stranger's descriptor.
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
    // The record keeps no stream open; the content has been read in full by the time it is
    // returned.
    EXPECT_EQ(r->f, nullptr);
    ASSERT_NE(r->p, nullptr);
    // The path is a copy owned by the record, so the caller's string may go away first.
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
    // The window was stopped after file_create, yet the blocks made inside it still count as live
    // until file_destroy frees them.
    EXPECT_EQ(w.live_blocks(), 0u);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, RecordReleaseAndNullArguments) {
  // A record whose parts were taken away by its holder is still released.
  t_file* r = file_create(Write("f", "x").c_str());
  ASSERT_NE(r, nullptr);
  deallocate_1D_c(r->s);
  // Without this, file_destroy would free the same block a second time.
  r->s = nullptr;
  file_destroy(r);
  EXPECT_EQ(Log(), "");

  PresetErrno();
  file_destroy(nullptr);
  EXPECT_EQ(file_create(nullptr), nullptr);
  EXPECT_EQ(Log(), Line(kDestroy, kPresetErrno) + Line(kCreate, kPresetErrno));
}

// ---- memory and stack ------------------------------------------------------------

TEST_F(FileTest, CountersNeedOneScratchBlockAtMostAndNoneToSucceed) {
  const std::string bytes = Text(std::size_t{5} << 20, 14);  // 5 MiB, a whole number of pages
  const std::string p = Write("big", bytes);
  // Both expected counts are worked out before a window opens, since CountBeforeZero allocates a
  // string and would spoil the allocation count.
  const uint64_t lines = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  const uint64_t xs = CountBeforeZero(bytes, 'x');
  {
    bktest::FaultWindow w;
    EXPECT_EQ(file_count_line(p.c_str()), lines);
    // The window adds up over the calls, so the limits of 1, 2 and 3 allow each counter one
    // allocation of its own.
    EXPECT_LE(w.allocations(), 1);
    EXPECT_EQ(file_count_occurrence(p.c_str(), 'x'), xs);
    EXPECT_LE(w.allocations(), 2);
    EXPECT_EQ(file_length(p.c_str()), bytes.size());
    EXPECT_LE(w.allocations(), 3);
    EXPECT_LE(w.live_bytes(), 0u);
  }
  {
    // Without memory they read on the stack.
    bktest::FaultWindow w(1, true);
    EXPECT_EQ(file_count_line(p.c_str()), lines);
    EXPECT_EQ(file_count_occurrence(p.c_str(), 'x'), xs);
    EXPECT_EQ(file_length(p.c_str()), bytes.size());
    errno = 0;
    EXPECT_EQ(file_count_line(p.c_str()), lines);
    EXPECT_EQ(errno, 0);  // the refused scratch block leaves no ENOMEM behind
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(FileTest, EveryRoutineRunsOnA64KiBStack) {
  const std::string odd = Write("odd", Text(300001, 15));
  const std::string pages = Write("pages", Text(64 * 4096, 16));
  for (const std::string& p : {odd, pages, std::string("/proc/version"), Path("missing"), dir()}) {
    SCOPED_TRACE(p);
    const std::string bytes = bktest::ReadFile(p);
    ClearLog();
    uint64_t got[4] = {}, l = 0;
    std::string s1, s2, s3, rec;
    // The lambda only collects results, and the checks follow on the normal stack, so the test
    // macros do not use up the small one.
    bktest::RunOnSmallStack([&] {
      got[0] = file_count_line(p.c_str());
      got[1] = file_length(p.c_str());
      got[2] = file_count_occurrence(p.c_str(), 'x');
      s1 = ToString1(p.c_str(), bytes.size());
      s2 = ToString2(p.c_str(), bytes.size());
      s3 = ToString3(p.c_str(), &l);
      t_file* r = file_create(p.c_str());
      rec = r != nullptr ? std::string(r->s, r->l) : "<null>";
      got[3] = r != nullptr ? r->l : 0;
      if (r != nullptr) file_destroy(r);
      FILE* f = file_open(p.c_str(), "r");
      if (f != nullptr) file_close(f);
    });
    // The directory can be opened but not read and the missing file cannot be opened; both count
    // as unreadable here.
    const bool readable = p != dir() && p != Path("missing");
    EXPECT_EQ(got[0], static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    EXPECT_EQ(got[1], bytes.size());
    EXPECT_EQ(got[2], CountBeforeZero(bytes, 'x'));
    EXPECT_EQ(s2, readable ? bytes : "<null>");
    EXPECT_EQ(rec, readable ? bytes : "<null>");
    // The first and third readers are compared only for readable files, because their failures
    // differ: a missing file gives an empty string, a directory gives null.
    if (readable) {
      EXPECT_EQ(s1, bytes);
      EXPECT_EQ(s3, bytes);
      EXPECT_EQ(l, bytes.size());
      EXPECT_EQ(got[3], bytes.size());
      EXPECT_EQ(Log(), "");
    } else {
      EXPECT_NE(Log(), "");
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define BKTEST_REALLOC_COPIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The inner #if is separate because a compiler without __has_feature could not parse the call,
// even behind a defined() test in the same condition.
#define BKTEST_REALLOC_COPIES 1
#endif
#endif

TEST_F(FileTest, AGrowingBufferIsMovedNotCopied) {
#ifdef BKTEST_REALLOC_COPIES
  GTEST_SKIP() << "the sanitizer's realloc always copies";
#endif
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "vgpreload") != nullptr)
    GTEST_SKIP() << "valgrind's realloc always copies";
  // A child reads 129 MiB from a pipe. Its buffer grows past 128 MiB at the
  // end: grown by copying, old and new would both be resident (about twice
  // the content); moved, its peak stays near the content.
  const std::size_t n = std::size_t{129} << 20;
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If the child kept its own copy of the writing end, the pipe would always have a writer and
    // its read would never reach the end.
    close(fd[1]);
    const std::string path = "/proc/self/fd/" + std::to_string(fd[0]);
    uint64_t l = 0;
    char* s = file_to_string_3(path.c_str(), &l);
    _exit(s != nullptr && l == n && s[n - 1] == 'z' ? 0 : 1);
  }
  // With the parent's reading end closed, a child that dies early makes the write fail instead of
  // leaving the parent blocked on a full pipe.
  close(fd[0]);
  std::string chunk(std::size_t{1} << 20, 'y');
  for (std::size_t done = 0; done < n; done += chunk.size()) {
    // True only for the last of the 129 chunks, when done is 128 MiB. The single 'z' lets the
    // child confirm that the very last byte arrived in its place.
    if (done + chunk.size() == n) chunk.back() = 'z';
    for (std::size_t at = 0; at < chunk.size();) {
      const ssize_t w = write(fd[1], chunk.data() + at, chunk.size() - at);
      ASSERT_GT(w, 0);
      at += static_cast<std::size_t>(w);
    }
  }
  // Has to come before the wait: the child reads until the writer closes, so waiting first would
  // block both processes.
  close(fd[1]);
  int status = 0;
  struct rusage ru {};
  // wait4 gives the usage of this one child. The figure for all children together would keep the
  // highest peak of any earlier one.
  ASSERT_EQ(wait4(child, &status, 0, &ru), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const double peak = static_cast<double>(ru.ru_maxrss) * 1024;  // KiB
  struct rusage self {};
  getrusage(RUSAGE_SELF, &self);
  const double before =
      static_cast<double>(self.ru_maxrss) * 1024;  // what the child began with, at most
  // The margin allows 1.3 * 129, about 168 MiB, above the starting level. Holding the old and the
  // new buffer together would need nearly 258 MiB.
  EXPECT_LT(peak, before + 1.3 * static_cast<double>(n))
      << "peak " << peak / (1 << 20) << " MiB, before " << before / (1 << 20) << " MiB";
}

// ---- the counting kernels ----------------------------------------------------
using basekit::internal::Path;

// Each kernel on each path; a path this build or this CPU cannot run is
// skipped.
class ByteCount : public ::testing::TestWithParam<Path> {
 protected:
  // Skipping in SetUp keeps the test body from running, so no kernel is called with instructions
  // that the processor lacks.
  void SetUp() override {
    if (!basekit::internal::available(GetParam()))
      GTEST_SKIP() << basekit::internal::path_name(GetParam()) << " is not available here";
  }
  Path path() const { return GetParam(); }
};

// Bytes in which every value appears, in runs and alone, with few zeros.
std::vector<char> Bytes(std::size_t n) {
  std::vector<char> b(n);
  uint32_t s = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    // Top bytes divisible by 7, which are 37 of the 256, give 'x'; otherwise the next eight bits
    // are the value. Unlike Text this can produce zeros, which count_byte must pass over like
    // other bytes.
    b[i] = static_cast<char>((s >> 24) % 7 == 0 ? 'x' : (s >> 16) & 0xff);
  }
  return b;
}

TEST_P(ByteCount, EveryValueEveryStartAndLengthsAroundTheVectorWidths) {
  const std::vector<char> b = Bytes(4096 + 64);
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 1000, 4096};
  for (const std::size_t w : {16u, 32u, 64u, 128u, 256u, 16u * 255, 16u * 256})
    for (const std::size_t d : {w - 1, w, w + 1}) lengths.push_back(d);
  // Starts 0 to 32 cover each offset within a 32-byte vector and one full step beyond.
  for (std::size_t start = 0; start < 33; ++start) {
    for (const std::size_t n : lengths) {
      // The longest case, 32 + 4097 = 4129, still fits the 4160 bytes, so nothing is skipped with
      // the present lengths; the check matters if a longer one is added.
      if (start + n > b.size()) continue;
      const char* p = b.data() + start;
      for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        ASSERT_EQ(basekit::internal::count_byte(p, n, ch, path()),
                  static_cast<uint64_t>(std::count(p, p + n, ch)))
            << "start " << start << " length " << n << " byte " << c;
      }
    }
  }
}

TEST_P(ByteCount, LongRunsOfOneValue) {
  // Past the 255 steps a byte-wise sum holds, and all bytes equal.
  for (const int c : {0, 1, 0x80, 0xff, int{'\n'}}) {
    // 12317 bytes: three times the 16 * 255 after which a byte-wide counter is full, plus 77,
    // which is no multiple of 16 and leaves a tail.
    const std::vector<char> b(16 * 255 * 3 + 77, static_cast<char>(c));
    EXPECT_EQ(basekit::internal::count_byte(b.data(), b.size(), static_cast<char>(c), path()),
              b.size())
        << c;
    // Looks for the next value in the same run, so the count must be 0; for 0xff the next value
    // wraps to 0. Starting one byte in shifts the alignment as well.
    EXPECT_EQ(
        basekit::internal::count_byte(b.data() + 1, b.size() - 1, static_cast<char>(c + 1), path()),
        0u)
        << c;
  }
}

TEST_P(ByteCount, BeforeTheFirstZeroAtEveryPosition) {
  std::vector<char> b = Bytes(700);
  // Removes the zeros that Bytes makes, so the one placed below is sure to be the first.
  for (char& ch : b)
    if (ch == '\0') ch = 'y';
  for (std::size_t start = 0; start < 33; ++start) {
    // The last value, z = b.size(), lies outside the buffer: no zero is placed, and the kernel
    // must count to the end and report that it found none.
    for (std::size_t z = start; z <= b.size(); ++z) {
      std::vector<char> v = b;
      if (z < v.size()) v[z] = '\0';
      if (z + 5 < v.size()) v[z + 5] = '\0';  // a second zero changes nothing
      const char* p = v.data() + start;
      const std::size_t n = v.size() - start;
      for (const int c : {0, int{'x'}, int{'y'}, 0x80, 0xff, 1}) {
        const char* end = std::find(p, p + n, '\0');
        const bool want_zero = end != p + n;
        // Counts only up to the first zero. For c = 0 the count is 0, but the flag must still tell
        // whether a zero was met.
        const auto want = static_cast<uint64_t>(c == 0 ? 0 : std::count(p, end, char(c)));
        bool zero = false;
        ASSERT_EQ(
            basekit::internal::count_byte_before_zero(p, n, static_cast<char>(c), &zero, path()),
            want)
            << "start " << start << " zero at " << z << " byte " << c;
        ASSERT_EQ(zero, want_zero) << "start " << start << " zero at " << z;
      }
    }
  }
  // Every value before a zero, and none of them after it.
  std::vector<char> all;
  for (int c = 1; c < 256; ++c) all.insert(all.end(), 3, static_cast<char>(c));
  all.push_back('\0');
  all.insert(all.end(), all.begin(), all.end() - 1);
  for (int c = 0; c < 256; ++c) {
    bool zero = false;
    EXPECT_EQ(basekit::internal::count_byte_before_zero(all.data(), all.size(),
                                                        static_cast<char>(c), &zero, path()),
              c == 0 ? 0u : 3u)
        << c;
    EXPECT_TRUE(zero);
  }
}

// The letters and the digits, over every byte value at every start.
TEST_P(ByteCount, TheClassesOverEveryValue) {
  const std::vector<char> b = Bytes(4096 + 64);
  const struct {
    basekit::internal::ByteClass k;
    // Values from 128 up are kept from isalpha and isdigit, whose answer for them depends on the
    // locale; here they belong to neither class.
    int (*is)(int);
  } classes[] = {{basekit::internal::kLetters, [](int c) { return c < 128 ? isalpha(c) : 0; }},
                 {basekit::internal::kDigits, [](int c) { return c < 128 ? isdigit(c) : 0; }}};
  for (const auto& c : classes) {
    // The single-byte test is checked over all values first, so a failure below points to the
    // kernels.
    for (int v = 0; v < 256; ++v)
      ASSERT_EQ(basekit::internal::in_class(static_cast<unsigned char>(v), c.k), c.is(v) != 0) << v;
    for (std::size_t start = 0; start < 33; ++start) {
      for (const std::size_t n : {0u, 1u, 31u, 32u, 33u, 127u, 128u, 129u, 4080u, 4096u}) {
        const char* p = b.data() + start;
        // The mask turns a negative char into 128 to 255; passing a negative value to isalpha
        // would be undefined.
        const auto want = std::count_if(p, p + n, [&](char x) { return c.is(x & 0xff) != 0; });
        ASSERT_EQ(basekit::internal::count_class(p, n, c.k, path()), static_cast<uint64_t>(want))
            << "start " << start << " length " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ByteCount, ::testing::ValuesIn(basekit::internal::kPaths),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           // The name becomes part of the test's name, so each path must have a
                           // distinct one made of letters, digits and underscores.
                           return std::string(basekit::internal::path_name(i.param));
                         });

// The file counters, on contents longer than their blocks.
TEST_F(FileTest, CountersAgreeWithTheBytes) {
  std::string zero_late = Text(600000, 17);
  // The zero lies far into the file: occurrences must stop there, while lines and length go on to
  // the end at 600000.
  zero_late[555555] = '\0';
  for (const std::string& bytes : {Text(600001, 18), zero_late, Text(3 * 4096, 19)}) {
    ExpectReadsAs(Write("f", bytes), bytes);
  }
  EXPECT_EQ(Log(), "");
}

}  // namespace
