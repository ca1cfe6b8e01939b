#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "basekit/logger.h"

namespace bkfuzz {
namespace {

std::string& dir() {
  static std::string d;
  return d;
}

void remove_scratch() {
  logger_off();
  if (dir().empty()) return;
  if (chdir("/") != 0) return;
  std::error_code ec;
  std::filesystem::remove_all(dir(), ec);
}

constexpr long kLogLimit = 1 << 20;

}  // namespace

void Init() {
  if (!dir().empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bkfuzz-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
    std::fprintf(stderr, "bkfuzz: cannot make a scratch directory: %s\n", std::strerror(errno));
    std::abort();
  }
  dir() = tmpl;
  std::atexit(remove_scratch);
  logger_on();
  if (logger == nullptr) {
    std::fprintf(stderr, "bkfuzz: cannot open the log\n");
    std::abort();
  }
}

void BeginInput() {
  if (logger != nullptr && std::ftell(logger) > kLogLimit) {
    logger_off();
    logger_on();
  }
}

const std::string& ScratchDir() { return dir(); }

long LogMark() {
  if (logger == nullptr) return 0;
  std::fflush(logger);
  return std::ftell(logger);
}

std::string LogSince(long mark) {
  if (logger == nullptr) return {};
  std::fflush(logger);
  const long end = std::ftell(logger);
  std::string out;
  if (end <= mark) return out;
  out.resize(static_cast<std::size_t>(end - mark));
  const int fd = open("logger.txt", O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(__FILE__, __LINE__, "open logger.txt", std::strerror(errno));
  const ssize_t got = pread(fd, out.data(), out.size(), mark);
  close(fd);
  if (got != static_cast<ssize_t>(out.size()))
    Fail(__FILE__, __LINE__, "read logger.txt", "short read");
  return out;
}

void StdoutBegin() {
  static bool redirected = false;
  std::fflush(stdout);
  if (!redirected) {
    const int fd = open("stdout.txt", O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
      Fail(__FILE__, __LINE__, "stdout.txt", std::strerror(errno));
    close(fd);
    redirected = true;
  }
  if (ftruncate(STDOUT_FILENO, 0) != 0)
    Fail(__FILE__, __LINE__, "truncate stdout", std::strerror(errno));
}

std::string StdoutEnd() {
  std::fflush(stdout);
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) Fail(__FILE__, __LINE__, "stat stdout", std::strerror(errno));
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        pread(STDOUT_FILENO, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n <= 0) Fail(__FILE__, __LINE__, "read stdout", std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  return out;
}

void WriteFile(const char* path, const uint8_t* data, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(__FILE__, __LINE__, path, std::strerror(errno));
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Fail(__FILE__, __LINE__, path, std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace bkfuzz
