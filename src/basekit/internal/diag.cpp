#include "basekit/internal/diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "basekit/logger.h"

namespace basekit {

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

}  // namespace basekit
