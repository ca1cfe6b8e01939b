#include "basekit/internal/diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "basekit/logger.h"

// The stream is defined here, beside its writer, and not in logger.cpp: every
// routine that can log pulls this object file in, so a program that defines a
// `logger` of its own and links the static library fails to link ("multiple
// definition") instead of having its symbol written over.
FILE* logger = nullptr;

namespace basekit::internal {

void log_errno(const char* fmt) noexcept {
  if (logger == nullptr) return;
  const int saved = errno;
  std::fprintf(logger, fmt, std::strerror(saved));
  errno = saved;
}

void log_line(const char* fmt, ...) noexcept {
  if (logger == nullptr) return;
  const int saved = errno;
  va_list args;
  va_start(args, fmt);
  std::vfprintf(logger, fmt, args);
  va_end(args);
  errno = saved;
}

void log_open(const char* name) noexcept {
  const int saved = errno;
  if (logger != nullptr) std::fclose(logger);
  std::remove(name);  // a missing file is the usual case
  logger = std::fopen(name, "w");
  errno = saved;
}

void log_close() noexcept {
  if (logger == nullptr) return;
  const int saved = errno;
  std::fclose(logger);
  logger = nullptr;
  errno = saved;
}

}  // namespace basekit::internal
