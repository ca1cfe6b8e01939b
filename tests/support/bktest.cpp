/*
 * Test support built on two mechanisms: allocator wrappers that can fail a chosen allocation and
 * record live blocks, and scoped helpers that redirect process-wide state and put it back. The
 * wrappers and FaultWindow share one global FaultState, so opening a window resets the counts of
 * the one before. SweepAllocations drives that state, running a body again and again while the
 * failing position moves forward. The other helpers cover stdout, pipes, the log directory,
 * rounding mode, guard pages and stack size, and their teardown order matters.
 */
#include "bktest.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "basekit/logger.h"

// ---- allocation hooks -------------------------------------------------------

extern "C" {
// The linker's --wrap option binds these names to the real allocator and sends wrapped calls to
// the __wrap_ functions below.
void* __real_malloc(std::size_t n);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t n);
void __real_free(void* p);
}

namespace {

struct FaultState {
  bool active = false;
  // Counts attempts, including those made to fail.
  long count = 0;
  // One-based position of the allocation to fail; zero or less injects nothing, so a window can
  // simply count.
  long fail_at = 0;
  bool persistent = false;
  long injected = 0;
  // Blocks obtained while a window was active. Allocated with operator new,
  // whose calls to malloc live in the C++ runtime and are not wrapped.
  std::unordered_map<void*, std::size_t>* live = nullptr;
};

FaultState& state() {
  static FaultState s;
  return s;
}

// Counting comes before the comparison. With fail_at 3, attempts 1 and 2 pass and 3 fails; attempt
// 4 passes in transient mode but fails in persistent mode.
bool should_fail() {
  FaultState& s = state();
  if (!s.active) return false;
  ++s.count;
  if (s.fail_at > 0 && (s.count == s.fail_at || (s.persistent && s.count > s.fail_at))) {
    ++s.injected;
    errno = ENOMEM;
    return true;
  }
  return false;
}

void track(void* p, std::size_t n) {
  FaultState& s = state();
  if (p != nullptr && s.active && s.live != nullptr) (*s.live)[p] = n;
}

// Does not look at active, so a block released after the window stops still leaves the map and is
// not taken for a leak.
void untrack(void* p) {
  FaultState& s = state();
  if (p != nullptr && s.live != nullptr) s.live->erase(p);
}

}  // namespace

extern "C" {

void* __wrap_malloc(std::size_t n) {
  if (should_fail()) return nullptr;
  void* p = __real_malloc(n);
  track(p, n);
  return p;
}

void* __wrap_calloc(std::size_t n, std::size_t size) {
  if (should_fail()) return nullptr;
  void* p = __real_calloc(n, size);
  // The product cannot mislead on overflow: calloc then returns null, which track ignores.
  track(p, n * size);
  return p;
}

void* __wrap_realloc(void* p, std::size_t n) {
  // An injected failure leaves p allocated and tracked, as a genuine realloc failure does, so the
  // caller still has to free it.
  if (should_fail()) return nullptr;
  void* q = __real_realloc(p, n);
  // Null with a nonzero size means the old block survives, so its entry must stay. Null with size
  // zero is treated as a release.
  if (q != nullptr || n == 0) {
    const bool was_tracked = p != nullptr && state().live != nullptr && state().live->count(p);
    untrack(p);
    // A block tracked earlier stays tracked when resized after stop(); otherwise resizing it would
    // hide a leak.
    if (q != nullptr && (state().active || was_tracked) && state().live != nullptr)
      (*state().live)[q] = n;
  }
  return q;
}

void __wrap_free(void* p) {
  untrack(p);
  __real_free(p);
}

}  // extern "C"

namespace bktest {

FaultWindow::FaultWindow(long fail_at, bool persistent) {
  FaultState& s = state();
  if (s.live == nullptr) s.live = new std::unordered_map<void*, std::size_t>();
  // Emptied before active is set, so blocks from an earlier window cannot count against this one.
  s.live->clear();
  s.count = 0;
  s.injected = 0;
  s.fail_at = fail_at;
  s.persistent = persistent;
  s.active = true;
}

// The map is emptied but kept allocated for the next window, since the wrappers go on consulting
// it.
FaultWindow::~FaultWindow() {
  stop();
  state().live->clear();
}

void FaultWindow::stop() { state().active = false; }
long FaultWindow::fail_at() const { return state().fail_at; }
bool FaultWindow::persistent() const { return state().persistent; }
long FaultWindow::allocations() const { return state().count; }
long FaultWindow::injected() const { return state().injected; }
std::size_t FaultWindow::live_blocks() const { return state().live->size(); }
std::size_t FaultWindow::live_bytes() const {
  std::size_t total = 0;
  for (const auto& [p, n] : *state().live) total += n;
  return total;
}

// The window opens last, so allocations made by the captures and the log mark are neither counted
// nor failed.
void FaultRun::arm() {
  for (Capture* c : captures_) c->begin();
  log_mark_ = bkscratch::LogMark();
  window_.emplace(fail_at_, persistent_);
}

void FaultRun::disarm() {
  // Stopping first keeps the log reading and the captures' end() from meeting injected failures.
  window_->stop();
  bkscratch::LogSince(log_mark_, &log_);
  for (Capture* c : captures_) c->end(*this);
}

// For each mode, k rises until a run reports no failure. If a body allocates three times and
// reports failure each time one is refused, k = 1, 2 and 3 count as transient runs, and k = 4
// completes, setting sites to 3 without being counted as a run.
SweepCounts SweepAllocations(const std::function<void(FaultRun& r)>& body,
                             const std::vector<FaultRun::Capture*>& captures) {
  SweepCounts c;
  for (const bool persistent : {false, true}) {
    for (long k = 1;; ++k) {
      FaultRun r(k, persistent, captures);
      body(r);
      const char* mode = persistent ? " (persistent)" : " (transient)";
      if (r.live_blocks() != 0) {
        ++c.leaky_runs;
        ADD_FAILURE() << r.live_blocks() << " block(s) leaked with allocation " << k << " failing"
                      << mode;
      }
      if (!r.wrong().empty()) ++c.wrong_runs;
      for (const std::string& what : r.wrong())
        ADD_FAILURE() << "allocation " << k << " failing" << mode << ": " << what;
      if (!r.failed()) {
        if (!persistent) c.sites = r.allocations();
        break;
      }
      ++(persistent ? c.persistent_runs : c.transient_runs);
      // Stops a body that reports failure at every k, which would otherwise loop forever.
      if (k > 100000) {
        ADD_FAILURE() << "the allocation sweep does not end" << mode;
        break;
      }
    }
  }
  return c;
}

// ---- standard output --------------------------------------------------------

StdoutCapture::StdoutCapture() {
  if (!file_.ok()) {
    ADD_FAILURE() << "cannot capture stdout: " << std::strerror(errno);
    done_ = true;
  }
}

// Only the first call returns the text; later calls, or a capture that could not start, give an
// empty string. The bytes are read before stdout is restored.
std::string StdoutCapture::finish() {
  if (done_) return {};
  done_ = true;
  std::string out;
  if (!file_.Bytes(&out)) ADD_FAILURE() << "cannot read the captured stdout";
  file_.Restore();
  return out;
}

std::string CaptureStdout(const std::function<void()>& fn) {
  StdoutCapture capture;
  fn();
  return capture.finish();
}

// ---- pipes ------------------------------------------------------------------

PipeFeeder::PipeFeeder(std::string bytes)
    : bytes_(std::move(bytes)), old_sigpipe_(std::signal(SIGPIPE, SIG_IGN)) {
  if (pipe(fd_) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  path_ = "/proc/self/fd/" + std::to_string(fd_[0]);
  // A separate thread is needed because a pipe holds a limited amount: a large write blocks until
  // the test reads from path_.
  writer_ = std::thread([this] {
    for (std::size_t done = 0; done < bytes_.size();) {
      const ssize_t n = write(fd_[1], bytes_.data() + done, bytes_.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Closing the write end is what lets the reader see end of file.
    close(fd_[1]);
  });
}

PipeFeeder::~PipeFeeder() {
  close(fd_[0]);  // lets a writer whose reader gave up go
  // Joining must follow the close above, or a writer blocked on a full pipe would never return.
  // The signal handler goes back only once no write can happen.
  writer_.join();
  std::signal(SIGPIPE, old_sigpipe_);
}

// ---- the diagnostic log -----------------------------------------------------

std::string Line(const char* fmt, int err) {
  const char* text = std::strerror(err);
  // The first pass only measures. With "x: %s" and the text "abc", n is 6, and the second pass
  // gets room for 7, its terminator landing on the string's own.
  const int n = std::snprintf(nullptr, 0, fmt, text);
  std::string out(static_cast<std::size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, text);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  bkscratch::ReadFile(path, &out);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  bkscratch::WriteFile(path, bytes.data(), bytes.size());
}

void LogTest::SetUp() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd_ = cwd;
  dir_ = bkscratch::MakeDir("bktest-");
  ASSERT_FALSE(dir_.empty()) << "mkdtemp: " << std::strerror(errno);
  // Relative paths used by a test now resolve inside the scratch directory.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_TRUE(bkscratch::OpenLog(dir_));
  mark_ = 0;
}

void LogTest::TearDown() {
  // The log is shut and the old directory restored before the scratch directory is removed, so the
  // process is not left in a deleted one. old_cwd_ is empty if SetUp failed at getcwd.
  logger_off();
  if (!old_cwd_.empty()) (void)!chdir(old_cwd_.c_str());
  bkscratch::RemoveDir(dir_);
}

std::string LogTest::Log() {
  std::string out;
  bkscratch::LogSince(mark_, &out);
  return out;
}

void LogTest::ClearLog() { mark_ = bkscratch::LogMark(); }

void InEveryRoundingMode(const std::function<void(int mode, const char* name)>& fn) {
  static const struct {
    int mode;
    const char* name;
  } kModes[] = {{FE_TONEAREST, "to nearest"},
                {FE_UPWARD, "upward"},
                {FE_DOWNWARD, "downward"},
                {FE_TOWARDZERO, "toward zero"}};
  for (const auto& m : kModes) {
    ASSERT_EQ(std::fesetround(m.mode), 0) << m.name;
    fn(m.mode, m.name);
    // Reset after each call, so code between modes and after the loop runs in the default mode.
    std::fesetround(FE_TONEAREST);
  }
}

PageEnd::PageEnd() {
  page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  base_ = static_cast<char*>(p);
  // The second page becomes inaccessible, so reading one byte past the first faults at once.
  if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
    munmap(base_, 2 * page_);
    base_ = nullptr;
  }
}

PageEnd::~PageEnd() {
  if (base_ != nullptr) munmap(base_, 2 * page_);
}

// Places the terminator on the last accessible byte. With a 4096-byte page and "abc", the text
// starts at offset 4092 and the NUL sits at 4095. The string must be shorter than a page, and the
// next put overwrites it.
const char* PageEnd::put(const std::string& s) {
  char* at = base_ + page_ - 1 - s.size();
  std::memcpy(at, s.c_str(), s.size() + 1);
  return at;
}

// Without a terminator, the last data byte touches the guard page: three bytes start at offset
// 4093, and looking for a NUL beyond them faults.
const char* PageEnd::put_bytes(const std::string& s) {
  char* at = base_ + page_ - s.size();
  std::memcpy(at, s.data(), s.size());
  return at;
}

void RunOnSmallStack(const std::function<void()>& fn, std::size_t bytes) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  // Captures nothing, so it converts to the plain function pointer pthread_create needs; fn
  // travels as the argument and stays valid because the thread is joined before returning.
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

FullStdout::FullStdout() : saved_(dup(STDOUT_FILENO)) {
  // Pending output must reach the real stdout before the descriptor is swapped.
  std::fflush(stdout);
  const int fd = open("/dev/full", O_WRONLY);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  // Unbuffered, so a write to the full device fails in the call that makes it and not at a later
  // flush.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

FullStdout::~FullStdout() {
  // Clears the sticky error flag left by the failed writes, which would otherwise outlast this
  // object.
  std::clearerr(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  // Static because stdout keeps using the buffer after the destructor returns.
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace bktest
