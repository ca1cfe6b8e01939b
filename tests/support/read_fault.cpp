/*
 * Both faults meet in the one read hook: a request is first shortened to the end offset in force,
 * then counted and perhaps failed. The settings and counters sit in two static records, which the
 * constructors fill and the destructors switch off. The objects themselves hold nothing, so only
 * one of each kind can be in force at a time, though one of both kinds may be combined.
 */
#include "read_fault.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

extern "C" ssize_t __real_read(int fd, void* buf, std::size_t n);

namespace {

struct ReadState {
  bool active = false;
  pid_t thread = 0;
  int err = 0;
  long fail_at = 0;
  bool persistent = false;
  long reads = 0;
  long injected = 0;
  std::size_t bytes = 0;
};

ReadState& state() {
  static ReadState s;
  return s;
}

struct EndState {
  bool active = false;
  pid_t thread = 0;
  off_t end = 0;
};

EndState& end_state() {
  static EndState s;
  return s;
}

// n cut so that a read from where fd stands stops at the end of the
// EndReadsAt in force; n itself when none is, or fd cannot seek.
std::size_t CutAtEnd(int fd, std::size_t n) {
  const EndState& e = end_state();
  if (!e.active || gettid() != e.thread) return n;
  const int saved = errno;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  // lseek sets errno on a pipe; putting it back leaves the caller only what the read itself
  // reports.
  errno = saved;
  if (at < 0) return n;
  // A zero length makes the real read report end of file. With end 10 and offset 6, a request for
  // 100 becomes 4.
  if (at >= e.end) return 0;
  const auto left = static_cast<std::size_t>(e.end - at);
  return n < left ? n : left;
}

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buf, std::size_t n) {
  n = CutAtEnd(fd, n);
  ReadState& s = state();
  if (!s.active || gettid() != s.thread) return __real_read(fd, buf, n);
  ++s.reads;
  if (s.fail_at > 0 && (s.reads == s.fail_at || (s.persistent && s.reads > s.fail_at))) {
    ++s.injected;
    errno = s.err;
    return -1;
  }
  const ssize_t r = __real_read(fd, buf, n);
  if (r > 0) s.bytes += static_cast<std::size_t>(r);
  return r;
}

namespace bktest {

FailRead::FailRead(int err, long fail_at, bool persistent) {
  ReadState& s = state();
  // Clears the counts that an earlier object left behind.
  s = ReadState{};
  s.thread = gettid();
  s.err = err;
  s.fail_at = fail_at;
  s.persistent = persistent;
  s.active = true;
}

FailRead::~FailRead() { state().active = false; }
long FailRead::reads() const { return state().reads; }
long FailRead::injected() const { return state().injected; }
std::size_t FailRead::bytes() const { return state().bytes; }

EndReadsAt::EndReadsAt(long long end) {
  end_state() = EndState{true, gettid(), static_cast<off_t>(end)};
}

EndReadsAt::~EndReadsAt() { end_state().active = false; }

}  // namespace bktest
