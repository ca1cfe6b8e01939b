// Test support shared by the unit tests: allocation fault injection, capture
// of standard output, and a fixture that runs each test in a fresh temporary
// directory with the diagnostic log open.
#ifndef BASEKIT_TESTS_SUPPORT_BKTEST_H_
#define BASEKIT_TESTS_SUPPORT_BKTEST_H_

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

namespace bktest {

// ---- allocation fault injection -------------------------------------------
//
// The test programs are linked with -Wl,--wrap for malloc, calloc, realloc and
// free, so every allocation that the library's own code makes passes through
// the hooks in bktest.cpp. (Allocations inside the C and C++ runtimes, such as
// fopen's buffers, are not seen.)
//
// While a FaultWindow is active, allocations are counted from 1. The one whose
// number is `fail_at` fails with errno ENOMEM (transient), or every one from
// `fail_at` on (persistent); fail_at 0 fails none. Every block obtained while
// the window was active is tracked until it is freed, also after stop(), so
// live_blocks() after the test released its results is the leak count.
class FaultWindow {
 public:
  explicit FaultWindow(long fail_at = 0, bool persistent = false);
  ~FaultWindow();
  FaultWindow(const FaultWindow&) = delete;
  FaultWindow& operator=(const FaultWindow&) = delete;

  // Stops counting and injecting; frees are still tracked.
  void stop();
  long fail_at() const;
  bool persistent() const;
  // Allocation requests seen while active (failed ones included).
  long allocations() const;
  // Requests that were made to fail.
  long injected() const;
  // Blocks obtained in the window and not yet freed.
  std::size_t live_blocks() const;
  std::size_t live_bytes() const;
};

// True when the allocation hooks see the library's allocations (false, for
// instance, in a shared-library build, where the wrap does not reach).
bool FaultInjectionAvailable();

// Runs `body` with the 1st, 2nd, 3rd ... allocation failing (transient, then
// persistent) until a run completes with no injected failure. `body(w)` makes
// the calls under test, calls w.stop(), checks the results and the log against
// w.fail_at() / w.persistent() / w.injected(), and releases what it got; after
// each run the sweep checks that nothing obtained in the window is still live.
// Returns the number of allocation sites (the allocations of the clean run).
int SweepAllocations(const std::function<void(FaultWindow& w)>& body);

#define BKTEST_REQUIRE_FAULT_INJECTION()                                         \
  do {                                                                           \
    if (!::bktest::FaultInjectionAvailable())                                    \
      GTEST_SKIP() << "allocation hooks do not reach the library in this build"; \
  } while (0)

// ---- standard output --------------------------------------------------------

// Redirects file descriptor 1 (and the stdout stream) into a temporary file
// until finish(), which returns the exact bytes written, NUL bytes included.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string finish();

 private:
  int saved_fd_ = -1;
  int file_fd_ = -1;
  bool done_ = false;
};

// Captures what fn writes to standard output.
std::string CaptureStdout(const std::function<void()>& fn);

// ---- the diagnostic log -----------------------------------------------------

// The line a failure writes: fmt with strerror(err) for its single %s.
std::string Line(const char* fmt, int err = ENOMEM);

// Reads a whole file as bytes; empty when it cannot be opened.
std::string ReadFile(const std::string& path);
// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);

// Each test runs in a fresh temporary directory with logger.txt open.
// Log() returns what has been logged so far; ClearLog() forgets it.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Log();
  void ClearLog();
  const std::string& dir() const { return dir_; }
  // Sets errno to a fixed value, so lines of failures that no system call
  // caused can be predicted: they carry Line(fmt, kPresetErrno).
  static constexpr int kPresetErrno = EDOM;
  void PresetErrno() { errno = kPresetErrno; }

 private:
  std::string dir_;
  std::string old_cwd_;
  std::size_t consumed_ = 0;
};

}  // namespace bktest

#endif  // BASEKIT_TESTS_SUPPORT_BKTEST_H_
