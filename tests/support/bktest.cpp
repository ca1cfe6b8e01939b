#include "bktest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "basekit/logger.h"

// ---- allocation hooks -------------------------------------------------------

extern "C" {
void* __real_malloc(std::size_t n);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t n);
void __real_free(void* p);
}

namespace {

struct FaultState {
  bool active = false;
  long count = 0;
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
  track(p, n * size);
  return p;
}

void* __wrap_realloc(void* p, std::size_t n) {
  if (should_fail()) return nullptr;
  void* q = __real_realloc(p, n);
  if (q != nullptr || n == 0) {
    const bool was_tracked = p != nullptr && state().live != nullptr && state().live->count(p);
    untrack(p);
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
  s.live->clear();
  s.count = 0;
  s.injected = 0;
  s.fail_at = fail_at;
  s.persistent = persistent;
  s.active = true;
}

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

bool FaultInjectionAvailable() {
#ifdef BKTEST_SHARED_LIBRARY
  return false;
#else
  return true;
#endif
}

int SweepAllocations(const std::function<void(FaultWindow& w)>& body) {
  int sites = -1;
  for (const bool persistent : {false, true}) {
    for (long k = 1;; ++k) {
      long injected = 0;
      long allocations = 0;
      std::size_t live = 0;
      {
        FaultWindow w(k, persistent);
        body(w);
        w.stop();
        injected = w.injected();
        allocations = w.allocations();
        live = w.live_blocks();
      }
      EXPECT_EQ(live, 0u) << "leak with allocation " << k << " failing"
                          << (persistent ? " (persistent)" : " (transient)");
      if (injected == 0) {
        sites = static_cast<int>(allocations);
        break;
      }
      if (k > 100000) {
        ADD_FAILURE() << "allocation sweep does not end";
        break;
      }
    }
  }
  return sites;
}

// ---- standard output --------------------------------------------------------

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  char name[] = "/tmp/bktest-stdout-XXXXXX";
  file_fd_ = mkstemp(name);
  if (file_fd_ < 0) {
    ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
    done_ = true;
    return;
  }
  unlink(name);
  saved_fd_ = dup(STDOUT_FILENO);
  dup2(file_fd_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  if (!done_) finish();
}

std::string StdoutCapture::finish() {
  if (done_) return {};
  done_ = true;
  std::fflush(stdout);
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  std::string out;
  lseek(file_fd_, 0, SEEK_SET);
  char buf[65536];
  for (;;) {
    const ssize_t n = read(file_fd_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(file_fd_);
  return out;
}

std::string CaptureStdout(const std::function<void()>& fn) {
  StdoutCapture capture;
  fn();
  return capture.finish();
}

// ---- the diagnostic log -----------------------------------------------------

std::string Line(const char* fmt, int err) {
  const char* text = std::strerror(err);
  const int n = std::snprintf(nullptr, 0, fmt, text);
  std::string out(static_cast<std::size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, text);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void LogTest::SetUp() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd_ = cwd;
  char tmpl[] = "/tmp/bktest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  logger_on();
  ASSERT_NE(logger, nullptr);
  consumed_ = 0;
}

void LogTest::TearDown() {
  logger_off();
  if (!old_cwd_.empty()) (void)!chdir(old_cwd_.c_str());
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::string LogTest::Log() {
  if (logger != nullptr) std::fflush(logger);
  const std::string all = ReadFile(dir_ + "/logger.txt");
  return all.size() > consumed_ ? all.substr(consumed_) : std::string();
}

void LogTest::ClearLog() {
  if (logger != nullptr) std::fflush(logger);
  consumed_ = ReadFile(dir_ + "/logger.txt").size();
}

}  // namespace bktest
