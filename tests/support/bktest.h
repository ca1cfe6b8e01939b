// Test support shared by the unit tests: allocation fault injection and the
// one driver that sweeps it, capture of standard output, and a fixture that
// runs each test in a fresh temporary directory with the diagnostic log open.
// The scratch directory, the log and the capture themselves are those of
// scratch.h, which the fuzz replays and the benchmarks use too.
#ifndef BASEKIT_TESTS_SUPPORT_BKTEST_H_
#define BASEKIT_TESTS_SUPPORT_BKTEST_H_

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"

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

// One run of an allocation sweep: allocation fail_at() fails, alone
// (transient) or with every one after it (persistent). The faults are armed
// for what call() runs alone, so that a scenario's setup before it and its
// checks and releases after it are neither counted nor made to fail; what
// call() logged is log(). check() collects the run's wrong results, which
// the sweep reports with the failing allocation.
class FaultRun {
 public:
  // Something a run records around its call() besides the log: begin() just
  // before the faults are armed, end() just after they are stopped and the
  // log is read, where it may compare its record with r.log() and r.check().
  class Capture {
   public:
    virtual ~Capture() = default;
    virtual void begin() = 0;
    virtual void end(FaultRun& r) = 0;
  };

  FaultRun(long fail_at, bool persistent, const std::vector<Capture*>& captures = {})
      : fail_at_(fail_at), persistent_(persistent), captures_(captures) {}
  FaultRun(const FaultRun&) = delete;
  FaultRun& operator=(const FaultRun&) = delete;

  // Runs f with the faults armed. A run calls this once.
  template <class F>
  void call(F&& f) {
    arm();
    f();
    disarm();
  }
  long fail_at() const { return fail_at_; }
  bool persistent() const { return persistent_; }
  // Whether an allocation was made to fail in call().
  bool failed() const { return injected() > 0; }
  long injected() const { return window_ ? window_->injected() : 0; }
  long allocations() const { return window_ ? window_->allocations() : 0; }
  std::size_t live_blocks() const { return window_ ? window_->live_blocks() : 0; }
  // The lines call() logged.
  const std::string& log() const { return log_; }

  // Records a wrong result when ok is false.
  void check(bool ok, const std::string& what) {
    if (!ok) wrong_.push_back(what);
  }
  const std::vector<std::string>& wrong() const { return wrong_; }

 private:
  void arm();
  void disarm();

  long fail_at_;
  bool persistent_;
  std::vector<Capture*> captures_;
  std::optional<FaultWindow> window_;
  long log_mark_ = 0;
  std::string log_;
  std::vector<std::string> wrong_;
};

// What a sweep went through.
struct SweepCounts {
  long sites = 0;           // allocations of the run in which nothing failed
  long transient_runs = 0;  // runs in which an allocation failed, by mode
  long persistent_runs = 0;
  long leaky_runs = 0;  // runs that left blocks live
  long wrong_runs = 0;  // runs with wrong results
};

// The allocation sweep. Runs body(r) with the 1st, 2nd, 3rd ... allocation
// failing, transient, then persistent, each until a run in which nothing
// failed. body makes the calls under test inside r.call(), checks the results
// and the log with r.check(), and releases what it got; a run that leaves a
// block obtained in call() live, or that found a wrong result, fails the
// test. Every run records the captures too.
SweepCounts SweepAllocations(const std::function<void(FaultRun& r)>& body,
                             const std::vector<FaultRun::Capture*>& captures = {});

// ---- rounding modes ---------------------------------------------------------

// Runs fn(mode, name) in each of the four rounding modes, to nearest first,
// and sets to nearest again after each.
void InEveryRoundingMode(const std::function<void(int mode, const char* name)>& fn);

// ---- memory -------------------------------------------------------------------

// A readable page followed by one that cannot be read: a text placed at the
// end of the first is read past its end only by an access that faults.
class PageEnd {
 public:
  PageEnd();
  ~PageEnd();
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  bool ok() const { return base_ != nullptr; }
  // The most characters put() takes.
  std::size_t room() const { return page_ - 1; }
  // Places s so that its terminator is the page's last byte.
  const char* put(const std::string& s);
  // Places the bytes of s, without a terminator, so that they end the page.
  const char* put_bytes(const std::string& s);

 private:
  std::size_t page_ = 0;
  char* base_ = nullptr;
};

// ---- standard output --------------------------------------------------------

// Runs fn on a new thread whose whole stack is `bytes` (64 KiB unless told),
// and waits for it.
void RunOnSmallStack(const std::function<void()>& fn, std::size_t bytes = 64 * 1024);

// Standard output on /dev/full and unbuffered while the object lives, so
// that every write to it fails with ENOSPC.
class FullStdout {
 public:
  FullStdout();
  ~FullStdout();
  FullStdout(const FullStdout&) = delete;
  FullStdout& operator=(const FullStdout&) = delete;

 private:
  int saved_;
};

// Redirects file descriptor 1 (and the stdout stream) into a temporary file
// until finish(), which returns the exact bytes written, NUL bytes included.
class StdoutCapture {
 public:
  StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string finish();

 private:
  bkscratch::StdoutFile file_;
  bool done_ = false;
};

// Captures what fn writes to standard output.
std::string CaptureStdout(const std::function<void()>& fn);

// ---- pipes ------------------------------------------------------------------

// A pipe whose read end a path names (/proc/self/fd/N), fed by a thread that
// writes `bytes` and closes its end: the `cat file |` of a caller, a stream
// whose size fstat does not tell. SIGPIPE is ignored while it lives, so that
// a reader that stops early does not end the test.
class PipeFeeder {
 public:
  explicit PipeFeeder(std::string bytes);
  ~PipeFeeder();
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string bytes_;
  int fd_[2] = {-1, -1};
  std::string path_;
  void (*old_sigpipe_)(int) = nullptr;
  std::thread writer_;
};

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
  long mark_ = 0;
};

}  // namespace bktest

#endif  // BASEKIT_TESTS_SUPPORT_BKTEST_H_
