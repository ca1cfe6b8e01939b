/*
 * Gives a fuzz process one scratch directory, with its log and captured standard output inside.
 * Init must come first, because the log restart and the output capture both build on the directory
 * path it stores. Failures end in abort, which skips the atexit handler, so the directory then
 * stays on disk.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "basekit/logger.h"
#include "scratch.h"

namespace bkfuzz {
namespace {

std::string& dir() {
  static std::string d;
  return d;
}

void remove_scratch() {
  logger_off();
  if (dir().empty()) return;
  // Leaves the directory before deleting it; if that fails, nothing is removed.
  if (chdir("/") != 0) return;
  bkscratch::RemoveDir(dir());
}

constexpr long kLogLimit = 1 << 20;

}  // namespace

void Init() {
  if (!dir().empty()) return;
  const std::string d = bkscratch::MakeDir("bkfuzz-");
  if (d.empty() || chdir(d.c_str()) != 0) {
    std::fprintf(stderr, "bkfuzz: cannot make a scratch directory: %s\n", std::strerror(errno));
    std::abort();
  }
  dir() = d;
  // The static path string was constructed by the dir() call above, so it is destroyed only after
  // this handler has used it.
  std::atexit(remove_scratch);
  if (!bkscratch::OpenLog(d)) {
    std::fprintf(stderr, "bkfuzz: cannot open the log\n");
    std::abort();
  }
}

void BeginInput() {
  // A log of exactly 1048576 continues; 1048577 restarts it, so marks must not be kept across
  // inputs.
  if (bkscratch::LogMark() > kLogLimit) {
    logger_off();
    bkscratch::OpenLog(dir());
  }
}

const std::string& ScratchDir() { return dir(); }

long LogMark() { return bkscratch::LogMark(); }

std::string LogSince(long mark) {
  std::string out;
  if (!bkscratch::LogSince(mark, &out))
    Fail(__FILE__, __LINE__, "read logger.txt", std::strerror(errno));
  return out;
}

namespace {

// Standard output goes to stdout.txt from the first StdoutBegin to the end.
bkscratch::StdoutFile& out() {
  static bkscratch::StdoutFile* f = [] {
    // Never deleted, so no destructor runs on it at exit.
    auto* s = new bkscratch::StdoutFile(dir() + "/stdout.txt");
    if (!s->ok()) Fail(__FILE__, __LINE__, "stdout.txt", std::strerror(errno));
    return s;
  }();
  return *f;
}

}  // namespace

void StdoutBegin() {
  if (!out().Rewind()) Fail(__FILE__, __LINE__, "truncate stdout", std::strerror(errno));
}

std::string StdoutEnd() {
  std::string bytes;
  if (!out().Bytes(&bytes)) Fail(__FILE__, __LINE__, "read stdout", std::strerror(errno));
  return bytes;
}

void WriteFile(const char* path, const uint8_t* data, std::size_t size) {
  if (!bkscratch::WriteFile(path, data, size)) Fail(__FILE__, __LINE__, path, std::strerror(errno));
}

void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace bkfuzz
