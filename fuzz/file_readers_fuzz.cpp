// The file readers on fuzzed contents: file_to_string_1/2/3 give the file's
// bytes exactly (and their terminator or count), file_length, file_count_line
// and file_count_occurrence agree with a plain count, and file_create's
// record holds the path, the content and the length. The contents are read
// from a regular file and from a pipe fed by a second thread, whose size
// fstat does not tell and which can be read only once, so the buffers grow
// as they read. A missing file, and a directory (whose reads fail), give the
// results and the exact lines of their failures.
//
// Input: a selector, a repeat count, a character to count, then the content
// (repeated, so that the buffers must grow past their first block).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "basekit/file.h"
#include "basekit/ptrop.h"
#include "fuzz_support.h"

namespace {

const char kRegular[] = "content.bin";
const char kMissing[] = "no-such-dir/none.txt";

std::string errline(const char* fmt, int err) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, std::strerror(err));
  return buf;
}

void expect_log(const char* what, long mark, const std::string& want) {
  const std::string got = bkfuzz::LogSince(mark);
  if (got != want)
    bkfuzz::Fail(__FILE__, __LINE__, what, "log\n  got:  " + got + "\n  want: " + want);
}

void expect_bytes(const char* what, const char* got, const std::string& want, bool terminated) {
  BKFUZZ_CHECK(got != nullptr, what);
  if ((!want.empty() && std::memcmp(got, want.data(), want.size()) != 0) ||
      (terminated && got[want.size()] != '\0'))
    bkfuzz::Fail(__FILE__, __LINE__, what,
                 "content differs, " + std::to_string(want.size()) + " bytes");
}

// Runs fn(path) while a thread writes `content` into a pipe and closes its
// end; the path names the pipe's read end, so opening it never waits and the
// readers see a stream whose size fstat does not tell.
template <class Fn>
void through_pipe(const std::string& content, Fn fn) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) bkfuzz::Fail(__FILE__, __LINE__, "pipe", std::strerror(errno));
  const std::string path = "/proc/self/fd/" + std::to_string(p[0]);
  std::thread writer([&content, fd = p[1]] {
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the reader is gone; its checks tell what it missed
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  fn(path.c_str());
  close(p[0]);  // a reader that stopped early leaves the writer an EPIPE
  writer.join();
}

void check_regular(const std::string& content, char c, uint64_t lines, uint64_t occurrences) {
  const long mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_length(kRegular) == content.size(), "file_length");
  BKFUZZ_CHECK(file_count_line(kRegular) == lines, "file_count_line");
  BKFUZZ_CHECK(file_count_occurrence(kRegular, c) == occurrences, "file_count_occurrence");

  char* s1 = file_to_string_1(kRegular);
  expect_bytes("file_to_string_1", s1, content, true);
  deallocate_1D_c(s1);
  char* s2 = file_to_string_2(kRegular);
  expect_bytes("file_to_string_2", s2, content, true);
  deallocate_1D_c(s2);
  uint64_t l = 12345;
  char* s3 = file_to_string_3(kRegular, &l);
  BKFUZZ_CHECK(l == content.size(), "file_to_string_3 count");
  expect_bytes("file_to_string_3", s3, content.empty() ? std::string(1, '\0') : content, false);
  deallocate_1D_c(s3);

  char path[sizeof kRegular];
  std::memcpy(path, kRegular, sizeof kRegular);
  t_file* r = file_create(path);
  BKFUZZ_CHECK(r != nullptr && r->f == nullptr && r->l == content.size() && r->p != path &&
                   std::strcmp(r->p, kRegular) == 0,
               "file_create");
  expect_bytes("file_create content", r->s, content, true);
  file_destroy(r);
  expect_log("readers of a regular file", mark, "");
}

void check_pipe(const std::string& content, char c, uint64_t lines, uint64_t occurrences) {
  const long mark = bkfuzz::LogMark();
  through_pipe(content, [&](const char* p) {
    BKFUZZ_CHECK(file_length(p) == content.size(), "file_length, pipe");
  });
  through_pipe(content, [&](const char* p) {
    BKFUZZ_CHECK(file_count_line(p) == lines, "file_count_line, pipe");
  });
  through_pipe(content, [&](const char* p) {
    BKFUZZ_CHECK(file_count_occurrence(p, c) == occurrences, "file_count_occurrence, pipe");
  });
  through_pipe(content, [&](const char* p) {
    char* s2 = file_to_string_2(p);
    expect_bytes("file_to_string_2, pipe", s2, content, true);
    deallocate_1D_c(s2);
  });
  through_pipe(content, [&](const char* p) {
    char* s1 = file_to_string_1(p);
    expect_bytes("file_to_string_1, pipe", s1, content, true);
    deallocate_1D_c(s1);
  });
  through_pipe(content, [&](const char* p) {
    t_file* r = file_create(p);
    BKFUZZ_CHECK(r != nullptr && r->l == content.size(), "file_create, pipe");
    expect_bytes("file_create content, pipe", r->s, content, true);
    file_destroy(r);
  });
  through_pipe(content, [&](const char* p) {
    uint64_t l = 12345;
    char* s3 = file_to_string_3(p, &l);
    BKFUZZ_CHECK(l == content.size(), "file_to_string_3 count, pipe");
    expect_bytes("file_to_string_3, pipe", s3, content.empty() ? std::string(1, '\0') : content,
                 false);
    deallocate_1D_c(s3);
  });
  expect_log("readers of a pipe", mark, "");
}

void check_missing(char c) {
  const std::string open_line = errline("file::file_open -> %s\n", ENOENT);
  const std::string s2_line = errline("file::file_to_string_2 -> %s\n", ENOENT);
  long mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_length(kMissing) == 0 && file_count_line(kMissing) == 0,
               "counts of a missing file");
  expect_log("counts of a missing file", mark, open_line + open_line);
  mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_count_occurrence(kMissing, c) == 0, "file_count_occurrence of a missing file");
  expect_log("file_count_occurrence of a missing file", mark, open_line + s2_line);
  mark = bkfuzz::LogMark();
  char* s1 = file_to_string_1(kMissing);
  BKFUZZ_CHECK(s1 != nullptr && s1[0] == '\0', "file_to_string_1 of a missing file");
  deallocate_1D_c(s1);
  expect_log("file_to_string_1 of a missing file", mark, open_line + open_line);
  mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_to_string_2(kMissing) == nullptr, "file_to_string_2 of a missing file");
  expect_log("file_to_string_2 of a missing file", mark, open_line + s2_line);
  mark = bkfuzz::LogMark();
  uint64_t l = 99;
  char* s3 = file_to_string_3(kMissing, &l);
  BKFUZZ_CHECK(s3 != nullptr && s3[0] == '\0' && l == 0, "file_to_string_3 of a missing file");
  deallocate_1D_c(s3);
  expect_log("file_to_string_3 of a missing file", mark, open_line);
  mark = bkfuzz::LogMark();
  char path[sizeof kMissing];
  std::memcpy(path, kMissing, sizeof kMissing);
  BKFUZZ_CHECK(file_create(path) == nullptr, "file_create of a missing file");
  expect_log("file_create of a missing file", mark, open_line + s2_line);
}

// A directory opens for reading, and its first read fails.
void check_directory(char c) {
  const char* d = bkfuzz::ScratchDir().c_str();
  const auto line = [](const char* fmt) { return errline(fmt, EISDIR); };
  long mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_count_line(d) == 0 && file_length(d) == 0, "counts of a directory");
  expect_log("counts of a directory", mark,
             line("file::file_count_line -> %s\n") + line("file::file_length -> %s\n"));
  mark = bkfuzz::LogMark();
  BKFUZZ_CHECK(file_count_occurrence(d, c) == 0, "file_count_occurrence of a directory");
  BKFUZZ_CHECK(file_to_string_1(d) == nullptr, "file_to_string_1 of a directory");
  BKFUZZ_CHECK(file_to_string_2(d) == nullptr, "file_to_string_2 of a directory");
  uint64_t l = 99;
  BKFUZZ_CHECK(file_to_string_3(d, &l) == nullptr && l == 0, "file_to_string_3 of a directory");
  BKFUZZ_CHECK(file_create(d) == nullptr, "file_create of a directory");
  expect_log("readers of a directory", mark,
             line("file::file_to_string_2 -> %s\n") + line("file::file_to_string_1 -> %s\n") +
                 line("file::file_to_string_2 -> %s\n") + line("file::file_to_string_3 -> %s\n") +
                 line("file::file_to_string_2 -> %s\n"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bkfuzz::Init();
  signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const uint8_t sel = in.u8();
  const unsigned repeat = (sel & 4) ? 1 + in.u8() % 64 : 1;
  const char c = static_cast<char>(in.u8());
  const std::string piece = in.rest();
  std::string content;
  for (unsigned i = 0; i < repeat; ++i) content += piece;

  uint64_t lines = 0, occurrences = 0;
  for (char ch : content) lines += ch == '\n';
  for (char ch : content) {
    if (ch == '\0') break;
    occurrences += ch == c && c != '\0';
  }
  bkfuzz::WriteFile(kRegular, reinterpret_cast<const uint8_t*>(content.data()), content.size());
  check_regular(content, c, lines, occurrences);
  if (sel & 1) check_pipe(content, c, lines, occurrences);
  if (sel & 2) check_missing(c);
  if (sel & 8) check_directory(c);
  return 0;
}
