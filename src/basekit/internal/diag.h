// Internal: what the units call to report a failure, and the errno saver.
// Not installed. The log itself (the stream, the handler, the thread's last
// failure and the one line writer) is logger.cpp.
#ifndef BASEKIT_INTERNAL_DIAG_H_
#define BASEKIT_INTERNAL_DIAG_H_

#include <cerrno>

namespace basekit::internal {

// Puts errno back, when it goes out of scope, to what it held when made.
class errno_saver {
 public:
  errno_saver() noexcept : saved_(errno) {}
  ~errno_saver() {
    if (restore_) errno = saved_;
  }
  errno_saver(const errno_saver&) = delete;
  errno_saver& operator=(const errno_saver&) = delete;
  // The errno it keeps.
  int saved() const noexcept { return saved_; }
  // Leaves errno as it stands at the end of the scope (a failure's own).
  void release() noexcept { restore_ = false; }

 private:
  int saved_;
  bool restore_ = true;
};

// Writes fmt, whose single conversion is a %s, to the log with the text of
// the current errno in its place, and hands it on as a failure of that errno
// about `subject` (a path, or null). errno is left as it was.
[[gnu::visibility("hidden")]] void log_errno(const char* fmt,
                                             const char* subject = nullptr) noexcept;

// Writes fmt with its own arguments to the log in one formatted write, and
// hands it on as a failure of no errno. errno is left as it was.
[[gnu::visibility("hidden"), gnu::format(printf, 1, 2)]] void log_line(const char* fmt,
                                                                       ...) noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_DIAG_H_
