#include "basekit/logger.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "basekit/crypt.h"
#include "basekit/dictionnary.h"
#include "basekit/file.h"
#include "basekit/internal/diag.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "basekit/tim.h"
#include "bktest.h"

namespace {

using bktest::Line;

class LoggerTest : public bktest::LogTest {};

// The descriptors the process holds.
long OpenDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return std::distance(begin(fds), end(fds));
}

// The line that file_open of a missing file writes.
std::string MissingLine() { return Line("file::file_open -> %s\n", ENOENT); }
void FailOnce() { EXPECT_EQ(file_open("missing.txt", "r"), nullptr); }

// Runs fn in a child process and returns its exit status (-1 when it did not
// exit normally). The child ends with _exit, leaving the test program's
// state to the parent.
int InChild(const std::function<int()>& fn) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Sets an environment variable while alive.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~Env() { unsetenv(name_); }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
};

TEST_F(LoggerTest, LineCarriesErrnoTextAndLeavesErrno) {
  errno = ENOENT;
  basekit::internal::log_errno("crypt::bit_add -> %s\n");
  EXPECT_EQ(errno, ENOENT);
  errno = EACCES;
  basekit::internal::log_errno("str :: str_extract :: %s");
  basekit::internal::log_errno("100%% -> %s\n");  // a fmt with more than its %s: formatted in full
  EXPECT_EQ(Log(), Line("crypt::bit_add -> %s\n", ENOENT) +
                       Line("str :: str_extract :: %s", EACCES) + Line("100%% -> %s\n", EACCES));
}

TEST_F(LoggerTest, OnTruncatesAnOldLog) {
  basekit::internal::log_line("old %d\n", 1);
  logger_off();
  logger_on();
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "");
}

TEST_F(LoggerTest, OffClosesAndDropsLaterLines) {
  basekit::internal::log_line("kept\n");
  logger_off();
  EXPECT_EQ(logger, nullptr);
  basekit::internal::log_errno("dropped -> %s\n");  // must not crash or print
  logger_off();                                     // a second close is harmless
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "kept\n");
  logger_on();
}

// The default log stays fully buffered: nothing reaches the file before
// logger_off (or a full buffer).
TEST_F(LoggerTest, DefaultLogIsBufferedUntilOff) {
  FailOnce();
  EXPECT_EQ(bktest::ReadFile("logger.txt"), "");
  logger_off();
  EXPECT_EQ(bktest::ReadFile("logger.txt"), MissingLine());
}

// Choosing a destination while another is open closes or forgets the old
// one: the process holds no more descriptors afterwards, whichever way the
// destinations follow each other.
TEST_F(LoggerTest, ReplacingADestinationLeavesNoDescriptor) {
  FILE* own = std::tmpfile();
  ASSERT_NE(own, nullptr);
  const long before = OpenDescriptors();
  for (int i = 0; i < 3; ++i) {
    basekit::internal::log_line("line %d\n", i);
    logger_on();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger_to_path("other.txt", i % 2), 0);
    logger_to_stream(own);
  }
  logger_on();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Log(), "");
  std::fclose(own);
}

// Each destination receives exactly the lines written while it is the log,
// and the one it replaces keeps every line written before.
TEST_F(LoggerTest, EachDestinationGetsItsLines) {
  const std::string line = MissingLine();
  FailOnce();
  bktest::WriteFile("path.txt", "old\n");
  ASSERT_EQ(logger_to_path("path.txt", 0), 0);  // truncated
  EXPECT_EQ(bktest::ReadFile("logger.txt"), line);
  FailOnce();
  EXPECT_EQ(bktest::ReadFile("path.txt"), line);  // line-buffered: already there
  ASSERT_EQ(logger_to_path("path.txt", 1), 0);    // appended
  FailOnce();
  EXPECT_EQ(bktest::ReadFile("path.txt"), line + line);
  FILE* own = std::tmpfile();
  ASSERT_NE(own, nullptr);
  logger_to_stream(own);
  FailOnce();
  logger_off();  // flushes, does not close
  EXPECT_EQ(logger, nullptr);
  std::rewind(own);
  char buf[256] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, own), line.size());
  EXPECT_EQ(buf, line);
  EXPECT_EQ(std::fclose(own), 0);  // still open: the library left it alone
}

TEST_F(LoggerTest, EnvironmentChoosesTheDestinationOfLoggerOn) {
  const std::string line = MissingLine();
  {
    const Env env("BASEKIT_LOG", "");
    bktest::WriteFile("logger.txt", "old\n");
    logger_on();  // empty: as if unset
    FailOnce();
    logger_off();
    EXPECT_EQ(bktest::ReadFile("logger.txt"), line);
  }
  {
    const Env env("BASEKIT_LOG", (dir() + "/env.txt").c_str());
    bktest::WriteFile("env.txt", "old\n");
    logger_on();  // appended, line-buffered
    FailOnce();
    EXPECT_EQ(bktest::ReadFile("env.txt"), "old\n" + line);
    logger_off();
  }
  {
    const Env env("BASEKIT_LOG", (dir() + "/no/such/dir/env.txt").c_str());
    errno = EDOM;
    logger_on();  // cannot be opened: no log, as a failed logger.txt
    EXPECT_EQ(logger, nullptr);
    EXPECT_EQ(errno, EDOM);
  }
  {
    const Env env("BASEKIT_LOG", "stderr");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);
    logger_on();
    EXPECT_EQ(logger, stderr);
    FailOnce();
    logger_off();
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(bktest::ReadFile("stderr.txt"), line);
    EXPECT_NE(std::fputs("", stderr), EOF);  // not closed by logger_off
  }
  logger_on();
}

// No descriptor of the library's log reaches a program that the caller
// starts with fork and exec.
TEST_F(LoggerTest, LogIsNotInheritedAcrossExec) {
  const auto listed = [&](const std::function<void()>& open_log) {
    open_log();
    EXPECT_NE(logger, nullptr);
    const int status = InChild([] {
      execl("/bin/sh", "sh", "-c", "ls -l /proc/self/fd/ > fds.txt", static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(status, 0);
    return bktest::ReadFile("fds.txt");
  };
  const std::string on = listed([] { logger_on(); });
  EXPECT_NE(on.find("fds.txt"), std::string::npos) << on;  // the listing works
  EXPECT_EQ(on.find("logger.txt"), std::string::npos) << on;
  const std::string path = listed([] { ASSERT_EQ(logger_to_path("chosen.txt", 1), 0); });
  EXPECT_EQ(path.find("chosen.txt"), std::string::npos) << path;
  const std::string env = listed([&] {
    const Env e("BASEKIT_LOG", (dir() + "/env.txt").c_str());
    logger_on();
  });
  EXPECT_EQ(env.find("env.txt"), std::string::npos) << env;
}

// A file that cannot be opened is reported by the result, and the log goes
// on where it was. Run as an unprivileged user, for whom the directory's
// permissions hold.
TEST_F(LoggerTest, UnwritableDirectoryKeepsThePreviousDestination) {
  ASSERT_EQ(chmod(dir().c_str(), 0755), 0);  // the way in stays open to the user
  const std::string ro = dir() + "/ro";
  ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
  ASSERT_EQ(logger_to_path("before.txt", 0), 0);
  const std::string target = ro + "/log.txt";
  const int status = InChild([&] {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (setgid(gid) != 0 || setuid(uid) != 0) return 2;
    }
    errno = 0;
    if (logger_to_path(target.c_str(), 0) != -1 || errno != EACCES) return 3;
    if (logger_to_path(target.c_str(), 1) != -1 || errno != EACCES) return 4;
    file_open("missing.txt", "r");
    logger_off();
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bktest::ReadFile("before.txt"), MissingLine());
  EXPECT_FALSE(std::filesystem::exists(target));
  errno = EDOM;
  EXPECT_EQ(logger_to_path(nullptr, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(logger_to_path((dir() + "/no/such/dir/log.txt").c_str(), 1), -1);
  EXPECT_EQ(errno, ENOENT);
  FailOnce();
  EXPECT_EQ(bktest::ReadFile("before.txt"), MissingLine() + MissingLine());
}

// Eight processes appending to one file each write every line whole.
TEST_F(LoggerTest, ProcessesAppendingKeepEveryLineWhole) {
  constexpr int kProcesses = 8, kLines = 100;
  const std::string path = dir() + "/shared.txt";
  logger_off();
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (logger_to_path(path.c_str(), 1) != 0) _exit(2);
      for (int k = 0; k < kLines; ++k) file_open("missing.txt", "r");
      logger_off();
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string expected;
  for (int k = 0; k < kProcesses * kLines; ++k) expected += MissingLine();
  EXPECT_EQ(bktest::ReadFile(path), expected);
  logger_on();
}

// ---- the failure record and the handler ----------------------------------------

struct Seen {
  std::vector<std::string> lines;
  std::vector<int> errors;
  std::vector<std::string> subjects;  // "(null)" for none
};

void Collect(const t_failure* f, void* ctx) {
  auto* seen = static_cast<Seen*>(ctx);
  seen->lines.emplace_back(f->line);
  seen->errors.push_back(f->error);
  seen->subjects.emplace_back(f->subject != nullptr ? f->subject : "(null)");
}

// Installs Collect into a Seen while alive.
class Collecting {
 public:
  Collecting() { logger_set_handler(Collect, &seen); }
  ~Collecting() { logger_set_handler(nullptr, nullptr); }
  Collecting(const Collecting&) = delete;
  Collecting& operator=(const Collecting&) = delete;
  Seen seen;
};

// One failure of each unit: the stream's line, the handler's record and the
// thread's last failure agree, with the errno the line reports and the path
// of the file routines.
TEST_F(LoggerTest, EachUnitHandsItsFailureOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* fmt;  // the last line, %s for the error text
    int error;        // the errno the line reports
    const char* subject;
  };
  const Case cases[] = {
      {"crypt", [] { bit_destroy(nullptr); }, "crypt::bit_destroy -> %s", EDOM, nullptr},
      {"ptrop", [] { deallocate_2D_i(nullptr, 1); }, "deallocate::deallocate_2D_i -> %s", EDOM,
       nullptr},
      {"str", [] { strda_replace(nullptr, "x"); }, "str::strda_replace -> %s", EDOM, nullptr},
      {"dictionnary", [] { dictionnary_destroy(nullptr); },
       "dictionnary::dictionnary_destroy -> %s", EDOM, nullptr},
      {"tim", [] { time_destroy_structure(nullptr); }, "tim::time_destroy_structure -> %s", EDOM,
       nullptr},
      {"file", [] { file_open("missing.txt", "r"); }, "file::file_open -> %s", ENOENT,
       "missing.txt"},
      {"file, two levels", [] { EXPECT_EQ(file_to_string_2("no/such.txt"), nullptr); },
       "file::file_to_string_2 -> %s", ENOENT, "no/such.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    Collecting h;
    logger_clear_failure();
    PresetErrno();
    c.fail();
    const std::string line = Line(c.fmt, c.error);
    ASSERT_FALSE(h.seen.lines.empty());
    EXPECT_EQ(h.seen.lines.back(), line);
    EXPECT_EQ(h.seen.errors.back(), c.error);
    EXPECT_EQ(h.seen.subjects.back(), c.subject != nullptr ? c.subject : "(null)");
    const t_failure* last = logger_last_failure();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->line), line);
    EXPECT_EQ(last->error, c.error);
    EXPECT_EQ(std::string(last->subject != nullptr ? last->subject : "(null)"),
              c.subject != nullptr ? c.subject : "(null)");
    // The stream got the same lines, each with its newline where it has one.
    std::string joined;
    for (const std::string& l : h.seen.lines) joined += l;
    std::string log = Log();
    std::erase(log, '\n');
    EXPECT_EQ(log, joined);
  }
}

// The record and the handler work with no stream open, and a line without
// an error text reports error 0.
TEST_F(LoggerTest, RecordAndHandlerWithoutAStream) {
  logger_off();
  Collecting h;
  logger_clear_failure();
  t_1Dc* d = strda_copy("abc");
  ASSERT_NE(d, nullptr);
  strda_replace(d, "far too long");
  destroy_1D_c(d);
  const std::string line =
      "str::strda_replace -> you want to copy \"far too long\" which its length is 12 but "
      "destination's max length is 4";
  ASSERT_EQ(h.seen.lines.size(), 1u);
  EXPECT_EQ(h.seen.lines[0], line);
  EXPECT_EQ(h.seen.errors[0], 0);
  ASSERT_NE(logger_last_failure(), nullptr);
  EXPECT_EQ(logger_last_failure()->line, line);
  logger_on();
}

// A success leaves the last failure alone; clear forgets it.
TEST_F(LoggerTest, ClearCallLook) {
  logger_clear_failure();
  EXPECT_EQ(logger_last_failure(), nullptr);
  bktest::WriteFile("empty.txt", "");
  EXPECT_EQ(file_count_line("empty.txt"), 0u);
  EXPECT_EQ(logger_last_failure(), nullptr);  // 0 lines, no failure
  EXPECT_EQ(file_count_line("missing.txt"), 0u);
  ASSERT_NE(logger_last_failure(), nullptr);  // 0, a failure
  EXPECT_EQ(file_count_line("empty.txt"), 0u);
  ASSERT_NE(logger_last_failure(), nullptr);  // still the earlier one
  EXPECT_EQ(logger_last_failure()->line, Line("file::file_open -> %s", ENOENT));
  logger_clear_failure();
  EXPECT_EQ(logger_last_failure(), nullptr);
}

// Texts longer than the record are cut in it, never overrun; the stream
// still gets the whole line.
TEST_F(LoggerTest, LongTextsAreCutInTheRecordOnly) {
  for (const std::size_t n : {500u, 510u, 511u, 512u, 600u, 5000u}) {
    SCOPED_TRACE(n);
    ClearLog();
    const std::string text(n, 'x');
    const std::string path(n, 'p');
    errno = ENOENT;
    basekit::internal::log_errno(("unit::routine " + text + " %s\n").c_str(), path.c_str());
    const std::string line = Line(("unit::routine " + text + " %s").c_str(), ENOENT);
    EXPECT_EQ(Log(), line + "\n");
    const t_failure* f = logger_last_failure();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->line), line.substr(0, 511));
    EXPECT_EQ(std::string(f->subject), path.substr(0, 255));
  }
}

// A failure inside the handler goes to the stream only: the handler is not
// called again and its record stays the failure it was given.
TEST_F(LoggerTest, HandlerIsNotReentered) {
  struct State {
    int calls = 0;
    std::string line_after;
  } state;
  logger_set_handler(
      [](const t_failure* f, void* ctx) {
        auto* s = static_cast<State*>(ctx);
        ++s->calls;
        errno = EPERM;
        file_open("inner.txt", "r");
        s->line_after = f->line;
      },
      &state);
  PresetErrno();
  bit_destroy(nullptr);
  logger_set_handler(nullptr, nullptr);
  EXPECT_EQ(errno, kPresetErrno);  // what the handler did to errno is undone
  EXPECT_EQ(state.calls, 1);
  EXPECT_EQ(state.line_after, Line("crypt::bit_destroy -> %s", kPresetErrno));
  EXPECT_EQ(logger_last_failure()->line, state.line_after);
  EXPECT_EQ(Log(), Line("crypt::bit_destroy -> %s\n", kPresetErrno) +
                       Line("file::file_open -> %s\n", ENOENT));
}

TEST_F(LoggerTest, GetHandlerGivesWhatWasSet) {
  int ctx_value = 0;
  logger_set_handler(Collect, &ctx_value);
  void* ctx = nullptr;
  EXPECT_EQ(logger_get_handler(&ctx), &Collect);
  EXPECT_EQ(ctx, &ctx_value);
  EXPECT_EQ(logger_get_handler(nullptr), &Collect);
  logger_set_handler(nullptr, &ctx_value);
  EXPECT_EQ(logger_get_handler(&ctx), nullptr);
  EXPECT_EQ(ctx, nullptr);
}

// A detached destination is neither closed nor written; attached again, it
// goes on where it stood, and the one it replaces is closed.
TEST_F(LoggerTest, DetachAndAttachKeepTheOuterLog) {
  FailOnce();
  const t_log_destination outer = logger_detach();
  EXPECT_EQ(logger, nullptr);
  ASSERT_EQ(logger_to_path("inner.txt", 0), 0);
  FailOnce();
  FailOnce();
  const long before = OpenDescriptors();
  logger_attach(outer);
  EXPECT_EQ(OpenDescriptors(), before - 1);  // inner.txt closed
  FailOnce();
  EXPECT_EQ(bktest::ReadFile("inner.txt"), MissingLine() + MissingLine());
  EXPECT_EQ(Log(), MissingLine() + MissingLine());
  const t_log_destination none = logger_detach();  // the log is null again
  EXPECT_EQ(logger_detach().stream, nullptr);
  logger_attach(none);
  EXPECT_EQ(logger, outer.stream);
}

// No routine of the log changes errno, save logger_to_path when it fails.
TEST_F(LoggerTest, RoutinesKeepErrno) {
  FILE* own = std::tmpfile();
  ASSERT_NE(own, nullptr);
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"logger_on", [] { logger_on(); }},
      {"logger_to_path", [] { logger_to_path("p.txt", 0); }},
      {"logger_to_path append", [] { logger_to_path("p.txt", 1); }},
      {"logger_to_stream", [own] { logger_to_stream(own); }},
      {"logger_off", [] { logger_off(); }},
      {"logger_off again", [] { logger_off(); }},
      {"logger_detach", [] { logger_detach(); }},
      {"logger_attach", [] { logger_attach(t_log_destination{}); }},
      {"logger_set_handler", [] { logger_set_handler(Collect, nullptr); }},
      {"logger_get_handler", [] { logger_get_handler(nullptr); }},
      {"logger_set_handler null", [] { logger_set_handler(nullptr, nullptr); }},
      {"logger_last_failure", [] { logger_last_failure(); }},
      {"logger_clear_failure", [] { logger_clear_failure(); }},
      {"a line", [] { basekit::internal::log_errno("x -> %s\n", "s"); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    errno = EDOM;
    call();
    EXPECT_EQ(errno, EDOM);
  }
  // Neither the removal of a missing file nor a failed creation.
  logger_off();
  std::remove("logger.txt");
  std::filesystem::create_directories("logger.txt/sub");
  errno = EDOM;
  logger_on();  // cannot remove or create
  EXPECT_EQ(logger, nullptr);
  EXPECT_EQ(errno, EDOM);
  std::filesystem::remove_all("logger.txt");
  std::fclose(own);
  logger_on();
}

// A line that cannot be written (the disk is full) leaves errno as it was,
// so the next line still carries the caller's error.
TEST_F(LoggerTest, AFailedWriteKeepsErrno) {
  ASSERT_EQ(logger_to_path("/dev/full", 0), 0);
  errno = EDOM;
  basekit::internal::log_errno("crypt::bit_add -> %s\n");
  EXPECT_EQ(errno, EDOM);
  basekit::internal::log_line("a line %d\n", 1);
  EXPECT_EQ(errno, EDOM);
  EXPECT_TRUE(std::ferror(logger));  // the write did fail
  logger_off();
  EXPECT_EQ(errno, EDOM);
}

TEST(LoggerClosed, FailedCreationLeavesNullAndDropsLines) {
  const auto old = std::filesystem::current_path();
  char tmpl[] = "/tmp/bktest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // A directory named logger.txt cannot be removed by remove() or opened for writing.
  std::filesystem::create_directories(std::filesystem::path(tmpl) / "logger.txt" / "sub");
  std::filesystem::current_path(tmpl);
  logger_on();
  EXPECT_EQ(logger, nullptr);
  basekit::internal::log_errno("dropped -> %s\n");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
