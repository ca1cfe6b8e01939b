// Internal: the diagnostic stream and its one line writer. Not installed.
#ifndef BASEKIT_INTERNAL_DIAG_H_
#define BASEKIT_INTERNAL_DIAG_H_

namespace basekit::internal {

// Writes fmt, whose single conversion is a %s, to the log with the text of
// the current errno in its place. errno is left as it was. Dropped while the
// log is not open.
[[gnu::visibility("hidden")]] void log_errno(const char* fmt) noexcept;

// Writes fmt with its own arguments to the log in one formatted write.
// errno is left as it was. Dropped while the log is not open.
[[gnu::visibility("hidden"), gnu::format(printf, 1, 2)]] void log_line(const char* fmt,
                                                                       ...) noexcept;

// Closes an open log, removes the file `name` and creates it anew as the
// log (null when that fails). errno is left as it was.
[[gnu::visibility("hidden")]] void log_open(const char* name) noexcept;

// Closes an open log; the log is then null. errno is left as it was.
[[gnu::visibility("hidden")]] void log_close() noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_DIAG_H_
