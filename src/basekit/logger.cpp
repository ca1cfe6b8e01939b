#include "basekit/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/diag.h"

// The stream is defined here, beside its one writer: every routine that can
// log calls the writer and so pulls this object file in, and a program that
// defines a `logger` of its own and links the static library fails to link
// ("multiple definition") instead of having its symbol written over.
FILE* logger = nullptr;

namespace {

using basekit::internal::errno_saver;

// The sizes of a thread's last failure, terminators included.
constexpr std::size_t kLine = 512;
constexpr std::size_t kSubject = 256;

// A thread's last failure. Constant-initialised, so that reaching it needs no
// guard and allocates nothing.
struct Record {
  t_failure failure;
  bool set;
  bool in_handler;  // a failure met now is the handler's own
  char line[kLine];
  char subject[kSubject];
};

thread_local constinit Record record{};

// The stream the library opened, while it is the log; the library closes it.
FILE* opened = nullptr;
t_failure_handler handler = nullptr;
void* handler_ctx = nullptr;

// Closes the destination the library opened, or flushes and forgets the
// caller's; the log is then null.
void release() noexcept {
  if (logger != nullptr) {
    if (logger == opened)
      std::fclose(logger);
    else
      std::fflush(logger);
  }
  logger = nullptr;
  opened = nullptr;
}

void install(FILE* f, bool owned) noexcept {
  logger = f;
  opened = owned ? f : nullptr;
}

// The file at p opened for the log, close-on-exec and line-buffered; null
// with errno set when it cannot be.
FILE* open_path(const char* p, bool append) noexcept {
  const int fd = open(p, O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, append ? "a" : "w");
  if (f == nullptr) {
    errno_saver keep;  // fdopen's error
    close(fd);
    return nullptr;
  }
  std::setvbuf(f, nullptr, _IOLBF, 0);
  return f;
}

// The one line writer. format(buffer, size) formats the line into the
// thread's record as snprintf does (its whole length returned), and
// write(stream) writes the whole line to a stream; the record is written to
// the stream unless it cut the line. Then the record goes to the handler.
// Inside the handler, the stream alone.
template <class Format, class Write>
void write_failure(int error, const char* subject, Format format, Write write) noexcept {
  const errno_saver keep;
  Record& r = record;
  if (r.in_handler) {
    if (logger != nullptr) write(logger);
    return;
  }
  const int n = format(r.line, kLine);
  const bool whole = n >= 0 && static_cast<std::size_t>(n) < kLine;
  if (logger != nullptr) {
    if (whole)
      std::fwrite(r.line, 1, static_cast<std::size_t>(n), logger);
    else
      write(logger);
  }
  if (n < 0) r.line[0] = '\0';
  if (whole && n > 0 && r.line[n - 1] == '\n') r.line[n - 1] = '\0';
  r.failure.line = r.line;
  r.failure.error = error;
  r.failure.subject = nullptr;
  if (subject != nullptr) {
    const std::size_t k = strnlen(subject, kSubject - 1);
    std::memcpy(r.subject, subject, k);
    r.subject[k] = '\0';
    r.failure.subject = r.subject;
  }
  r.set = true;
  if (handler != nullptr) {
    r.in_handler = true;
    handler(&r.failure, handler_ctx);
    r.in_handler = false;
  }
}

// snprintf(buf, size, fmt, text) for a fmt whose one conversion is %s: the
// text spliced between the two halves, which is several times faster than
// the formatter; any other fmt goes to snprintf.
int splice(char* buf, std::size_t size, const char* fmt, const char* text) noexcept {
  const char* at = std::strchr(fmt, '%');
  if (at == nullptr || at[1] != 's' || std::strchr(at + 2, '%') != nullptr)
    return std::snprintf(buf, size, fmt, text);
  const std::size_t parts[] = {static_cast<std::size_t>(at - fmt), std::strlen(text),
                               std::strlen(at + 2)};
  const char* from[] = {fmt, text, at + 2};
  std::size_t n = 0;
  for (int i = 0; i < 3; ++i) {
    if (n < size - 1) std::memcpy(buf + n, from[i], std::min(parts[i], size - 1 - n));
    n += parts[i];
  }
  buf[std::min(n, size - 1)] = '\0';
  return static_cast<int>(n);
}

}  // namespace

namespace basekit::internal {

void log_errno(const char* fmt, const char* subject) noexcept {
  const errno_saver keep;
  const char* text = std::strerror(keep.saved());
  write_failure(
      keep.saved(), subject,
      [fmt, text](char* buf, std::size_t size) { return splice(buf, size, fmt, text); },
      [fmt, text](FILE* f) { std::fprintf(f, fmt, text); });
}

void log_line(const char* fmt, ...) noexcept {
  va_list args, again;
  va_start(args, fmt);
  va_copy(again, args);
  write_failure(
      0, nullptr, [&](char* buf, std::size_t size) { return std::vsnprintf(buf, size, fmt, args); },
      [&](FILE* f) { std::vfprintf(f, fmt, again); });
  va_end(again);
  va_end(args);
}

}  // namespace basekit::internal

extern "C" void logger_on(void) {
  errno_saver keep;
  release();
  const char* name = secure_getenv("BASEKIT_LOG");
  if (name == nullptr || *name == '\0') {
    std::remove("logger.txt");  // a missing file is the usual case
    install(std::fopen("logger.txt", "we"), true);
  } else if (std::strcmp(name, "stderr") == 0) {
    install(stderr, false);
  } else {
    install(open_path(name, true), true);
  }
}

extern "C" void logger_off(void) {
  errno_saver keep;
  release();
}

extern "C" int logger_to_path(const char* p, int append) {
  if (p == nullptr) {
    errno = EINVAL;
    return -1;
  }
  errno_saver keep;
  if (logger != nullptr) std::fflush(logger);  // its lines land before the new file opens
  FILE* f = open_path(p, append != 0);
  if (f == nullptr) {
    keep.release();
    return -1;
  }
  release();
  install(f, true);
  return 0;
}

extern "C" void logger_to_stream(FILE* f) {
  if (f != nullptr && f == logger) return;
  errno_saver keep;
  release();
  install(f, false);
}

extern "C" t_log_destination logger_detach(void) {
  const t_log_destination d{logger, logger != nullptr && logger == opened};
  logger = nullptr;
  opened = nullptr;
  return d;
}

extern "C" void logger_attach(t_log_destination d) {
  errno_saver keep;
  release();
  install(d.stream, d.stream != nullptr && d.owned != 0);
}

extern "C" void logger_set_handler(void (*fn)(const t_failure* f, void* ctx), void* ctx) {
  handler = fn;
  handler_ctx = fn != nullptr ? ctx : nullptr;
}

extern "C" t_failure_handler logger_get_handler(void** ctx) {
  if (ctx != nullptr) *ctx = handler_ctx;
  return handler;
}

extern "C" const t_failure* logger_last_failure(void) {
  const Record& r = record;
  return r.set ? &r.failure : nullptr;
}

extern "C" void logger_clear_failure(void) { record.set = false; }
