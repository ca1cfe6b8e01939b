/*
 * Gives tests a temporary directory, file reading and writing, the log read back from a mark, and
 * standard output diverted into a file. The log functions share one static path, which OpenLog
 * sets, so it has to come before LogMark and LogSince. A caller takes a mark, runs its code, and
 * asks for what was logged since. Both kinds of readback flush the stdio stream first, then read
 * the file through ReadFrom.
 */
#include "scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "basekit/logger.h"

namespace bkscratch {
namespace {

// <TMPDIR or /tmp>/<prefix>XXXXXX, a template for mkdtemp and mkstemp.
std::string Template(const char* prefix) {
  // An empty TMPDIR counts as unset; otherwise the template would land in the root directory.
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
}

std::string& log_path() {
  static std::string p;
  return p;
}

// Reads fd from byte `from` to its end into *out.
bool ReadFrom(int fd, std::size_t from, std::string* out) {
  out->clear();
  char buf[65536];
  for (;;) {
    // pread leaves the file offset alone. Descriptor 1 shares that offset during a capture, so
    // moving it would misplace later output. With from 10 and 65536 bytes read, the next read
    // starts at 65546.
    const ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(from + out->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string MakeDir(const char* prefix) {
  std::string t = Template(prefix);
  // mkdtemp writes the final name over the X's, hence the modifiable string.
  return mkdtemp(t.data()) != nullptr ? t : std::string();
}

void RemoveDir(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

bool ReadFile(const std::string& path, std::string* out, std::size_t from) {
  out->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReadFrom(fd, from, out);
  close(fd);
  if (!ok) out->clear();
  return ok;
}

bool WriteFile(const std::string& path, const void* data, std::size_t n) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes ends the loop instead of repeating for ever; the short count then makes
    // the result false.
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  // close comes first in the condition so that it runs after a short write too, and its own error
  // counts as failure.
  return close(fd) == 0 && done == n;
}

bool OpenLog(const std::string& dir) {
  // logger_on creates its file in the working directory.
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return false;
  bool ok = chdir(dir.c_str()) == 0;
  if (ok) {
    logger_on();
    ok = logger != nullptr;
  }
  // Runs even when chdir or logger_on failed, so the working directory is restored on those paths
  // as well.
  if (fchdir(here) != 0) ok = false;
  close(here);
  log_path() = dir + "/logger.txt";
  return ok;
}

const std::string& LogPath() { return log_path(); }

long LogMark() {
  if (logger != nullptr) std::fflush(logger);
  struct stat st;
  return stat(log_path().c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

bool LogSince(long mark, std::string* out) {
  if (logger != nullptr) std::fflush(logger);
  return ReadFile(log_path(), out, mark > 0 ? static_cast<std::size_t>(mark) : 0);
}

StdoutFile::StdoutFile(const std::string& path) {
  // Text still buffered belongs to the previous destination and must leave before descriptor 1
  // changes.
  std::fflush(stdout);
  if (path.empty()) {
    std::string t = Template("bkscratch-stdout-");
    file_fd_ = mkstemp(t.data());
    // The unlinked file lives on until its last descriptor is closed, so no name is left to clean
    // up.
    if (file_fd_ >= 0) unlink(t.c_str());
  } else {
    file_fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if (file_fd_ < 0) return;
  saved_fd_ = dup(STDOUT_FILENO);
  if (saved_fd_ >= 0 && dup2(file_fd_, STDOUT_FILENO) < 0) {
    close(saved_fd_);
    saved_fd_ = -1;
  }
  if (saved_fd_ < 0) {
    // ok() looks at file_fd_ alone, so a failed redirection has to drop the file too.
    close(file_fd_);
    file_fd_ = -1;
  }
}

StdoutFile::~StdoutFile() {
  Restore();
  if (file_fd_ >= 0) close(file_fd_);
}

bool StdoutFile::Bytes(std::string* out) {
  out->clear();
  if (file_fd_ < 0) return false;
  std::fflush(stdout);
  return ReadFrom(file_fd_, 0, out);
}

uint64_t StdoutFile::Size() {
  if (file_fd_ < 0) return 0;
  std::fflush(stdout);
  struct stat st;
  return fstat(file_fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool StdoutFile::Rewind() {
  if (file_fd_ < 0) return false;
  std::fflush(stdout);
  // Descriptor 1 shares the file's offset, so later output starts at 0.
  return ftruncate(file_fd_, 0) == 0 && lseek(file_fd_, 0, SEEK_SET) == 0;
}

void StdoutFile::Restore() {
  if (saved_fd_ < 0) return;
  // Must precede dup2, or the captured text still in the buffer would go to the restored output.
  std::fflush(stdout);
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  saved_fd_ = -1;
}

}  // namespace bkscratch
