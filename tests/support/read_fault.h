// Test support: read(2) failures on demand. The test programs are linked
// with -Wl,--wrap=read, so every read that the library's own code (and the
// test's) makes passes through the hook in read_fault.cpp. (Reads inside the
// C and C++ runtimes, such as fread's, are not seen.)
#ifndef BASEKIT_TESTS_SUPPORT_READ_FAULT_H_
#define BASEKIT_TESTS_SUPPORT_READ_FAULT_H_

#include <cstddef>

namespace bktest {

// While alive, the reads of the thread that made it are counted from 1; the
// one numbered `fail_at` fails with errno `err` without reading (every one
// from `fail_at` on when `persistent`); fail_at 0 fails none.
class FailRead {
 public:
  explicit FailRead(int err, long fail_at = 1, bool persistent = false);
  ~FailRead();
  FailRead(const FailRead&) = delete;
  FailRead& operator=(const FailRead&) = delete;

  // Reads seen (failed ones included), reads made to fail, and the bytes
  // that the others delivered.
  long reads() const;
  long injected() const;
  std::size_t bytes() const;
};

// While alive, the reads of the thread that made it end at offset `end` of
// any file they can seek in: a read there gives 0 (end of file) and one
// before it stops there, as on a file that reports more than it holds (a
// /proc or /sys file that gives an unprivileged reader less than its size).
class EndReadsAt {
 public:
  explicit EndReadsAt(long long end);
  ~EndReadsAt();
  EndReadsAt(const EndReadsAt&) = delete;
  EndReadsAt& operator=(const EndReadsAt&) = delete;
};

}  // namespace bktest

#endif  // BASEKIT_TESTS_SUPPORT_READ_FAULT_H_
