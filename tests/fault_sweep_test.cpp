// Allocation-failure sweep over every public routine that allocates.
//
// Each scenario below makes one call (or a short sequence) whose allocations
// are counted. The sweep runs it with the 1st, 2nd, 3rd ... allocation failing,
// once transient (that allocation alone) and once persistent (every allocation
// from it on), until a run completes with no failure. Every run checks the
// result (null, or the record with a null array where the routine keeps its
// record), the exact chain of log lines the failure writes, and that nothing
// obtained in the run is still live after the results were released.
//
// A scenario's expected log is a function of the failing allocation k (1 for
// the first) and the mode; k is only ever an allocation the routine makes, so
// each row pins the order in which its routine allocates.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basekit/ptrop.h"
#include "bktest.h"
#include "ptrop_test_api.h"

namespace {

using bktest::Line;

[[maybe_unused]] std::string L(const char* fmt) { return Line(fmt, ENOMEM); }

// One run of a scenario. The calls under test go inside call(); the
// allocation fail_at fails (transient, or persistent from it on).
class SweepRun {
 public:
  SweepRun(long fail_at, bool persistent, std::function<void()> clear_log,
      std::function<std::string()> read_log)
      : fail_at_(fail_at),
        persistent_(persistent),
        clear_log_(std::move(clear_log)),
        read_log_(std::move(read_log)) {}

  // Runs f with the faults armed and keeps what it logged. A scenario calls
  // this once; its setup before and its checks and releases after are
  // neither counted nor logged into the comparison.
  template <class F>
  void call(F&& f) {
    clear_log_();
    window_.emplace(fail_at_, persistent_);
    f();
    window_->stop();
    log_ = read_log_();
  }

  // Whether an allocation was made to fail in this run.
  bool failed() const { return window_ && window_->injected() > 0; }
  long fail_at() const { return fail_at_; }
  bool persistent() const { return persistent_; }
  long allocations() const { return window_ ? window_->allocations() : 0; }
  std::size_t live() const { return window_ ? window_->live_blocks() : 0; }
  const std::string& log() const { return log_; }

  // Records a wrong result.
  void check(bool ok, const std::string& what) {
    if (!ok) wrong_.push_back(what);
  }
  const std::vector<std::string>& wrong() const { return wrong_; }

 private:
  long fail_at_;
  bool persistent_;
  std::function<void()> clear_log_;
  std::function<std::string()> read_log_;
  std::optional<bktest::FaultWindow> window_;
  std::string log_;
  std::vector<std::string> wrong_;
};

using ExpectedLog = std::function<std::string(long k, bool persistent)>;

struct Scenario {
  std::string name;
  // Sets up its operands, makes the calls inside r.call(), checks the results
  // with r.check() against r.failed(), and releases everything it got.
  std::function<void(SweepRun& r)> body;
  // The log of a run in which allocation k failed.
  ExpectedLog log;
};

// ---- typed arrays and descriptors -------------------------------------------

template <class T>
bool zeros(const T* p, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    if (!(p[i] == T(0))) return false;
  return true;
}

template <class A>
void AddTypedArrays(std::vector<Scenario>& table) {
  using T = typename A::T;
  const std::string c = A::code;
  auto line = [c](const char* group, const char* op, int n) {
    return ptrop_test::Line(group, op, n, c.c_str());
  };
  const std::string a1 = line("allocate", "allocate", 1);
  const std::string a2 = line("allocate", "allocate", 2);
  const std::string a3 = line("allocate", "allocate", 3);
  const std::string c1 = line("create_da", "create", 1);
  const std::string c2 = line("create_da", "create", 2);
  const std::string c3 = line("create_da", "create", 3);

  // Allocation order: 1D one block; 2D the row table, then rows 0..x-1; 3D
  // the plane table, then per plane its row table and its y rows.
  for (const uint64_t n : {uint64_t{5}, uint64_t{0}}) {
    table.push_back({"allocate_1D_" + c + "(" + std::to_string(n) + ")",
                     [n](SweepRun& r) {
                       T* p = nullptr;
                       r.call([&] { p = A::allocate1(static_cast<long double>(n)); });
                       r.check(r.failed() ? p == nullptr : p != nullptr && zeros(p, n), "array");
                       if (p != nullptr) A::deallocate1(p);
                     },
                     [a1](long, bool) { return a1; }});
  }
  table.push_back({"allocate_2D_" + c + "(3,4)",
                   [](SweepRun& r) {
                     T** p = nullptr;
                     r.call([&] { p = A::allocate2(3, 4); });
                     bool ok = r.failed() ? p == nullptr : p != nullptr;
                     for (int i = 0; ok && p != nullptr && i < 3; ++i) ok = zeros(p[i], 4);
                     r.check(ok, "array");
                     if (p != nullptr) A::deallocate2(p, 3);
                   },
                   [a1, a2](long k, bool) { return k == 1 ? a2 : a1 + a2; }});
  table.push_back({"allocate_2D_" + c + "(2,0)",
                   [](SweepRun& r) {
                     T** p = nullptr;
                     r.call([&] { p = A::allocate2(2, 0); });
                     r.check(r.failed() ? p == nullptr : p != nullptr, "array");
                     if (p != nullptr) A::deallocate2(p, 2);
                   },
                   [a1, a2](long k, bool) { return k == 1 ? a2 : a1 + a2; }});
  table.push_back({"allocate_3D_" + c + "(2,3,2)",
                   [](SweepRun& r) {
                     T*** p = nullptr;
                     r.call([&] { p = A::allocate3(2, 3, 2); });
                     bool ok = r.failed() ? p == nullptr : p != nullptr;
                     for (int i = 0; ok && p != nullptr && i < 2; ++i)
                       for (int j = 0; ok && j < 3; ++j) ok = zeros(p[i][j], 2);
                     r.check(ok, "array");
                     if (p != nullptr) A::deallocate3(p, 2, 3);
                   },
                   [a1, a2, a3](long k, bool) {
                     if (k == 1) return a3;
                     return (k - 2) % 4 == 0 ? a2 + a3 : a1 + a2 + a3;
                   }});

  // Descriptors: the record first, then its array. A record whose array
  // failed comes back with da null and sizes 0.
  table.push_back({"create_1D_" + c + "(4)",
                   [](SweepRun& r) {
                     typename A::D1* s = nullptr;
                     r.call([&] { s = A::create1(4); });
                     if (!r.failed())
                       r.check(s != nullptr && s->da != nullptr && s->x == 4 && zeros(s->da, 4),
                               "record");
                     else if (r.fail_at() == 1)
                       r.check(s == nullptr, "null record");
                     else
                       r.check(s != nullptr && s->da == nullptr && s->x == 0, "record, null da");
                     if (s != nullptr) A::destroy1(s);
                   },
                   [a1, c1](long k, bool) { return k == 1 ? c1 : a1 + c1; }});
  table.push_back({"create_2D_" + c + "(2,3)",
                   [](SweepRun& r) {
                     typename A::D2* s = nullptr;
                     r.call([&] { s = A::create2(2, 3); });
                     if (!r.failed())
                       r.check(s != nullptr && s->da != nullptr && s->x == 2 && s->y == 3 &&
                                   zeros(s->da[0], 3) && zeros(s->da[1], 3),
                               "record");
                     else if (r.fail_at() == 1)
                       r.check(s == nullptr, "null record");
                     else
                       r.check(s != nullptr && s->da == nullptr && s->x == 0 && s->y == 0,
                               "record, null da");
                     if (s != nullptr) A::destroy2(s);
                   },
                   [a1, a2, c2](long k, bool) {
                     if (k == 1) return c2;
                     return k == 2 ? a2 + c2 : a1 + a2 + c2;
                   }});
  table.push_back({"create_3D_" + c + "(2,2,2)",
                   [](SweepRun& r) {
                     typename A::D3* s = nullptr;
                     r.call([&] { s = A::create3(2, 2, 2); });
                     if (!r.failed())
                       r.check(s != nullptr && s->da != nullptr && s->x == 2 && s->y == 2 &&
                                   s->z == 2 && zeros(s->da[1][1], 2),
                               "record");
                     else if (r.fail_at() == 1)
                       r.check(s == nullptr, "null record");
                     else
                       r.check(s != nullptr && s->da == nullptr && s->x == 0 && s->y == 0 &&
                                   s->z == 0,
                               "record, null da");
                     if (s != nullptr) A::destroy3(s);
                   },
                   [a1, a2, a3, c3](long k, bool) {
                     if (k == 1) return c3;
                     if (k == 2) return a3 + c3;
                     return (k - 3) % 3 == 0 ? a2 + a3 + c3 : a1 + a2 + a3 + c3;
                   }});
}

// ---- the table ----------------------------------------------------------------

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> table;
  AddTypedArrays<ptrop_test::Api_c>(table);
  AddTypedArrays<ptrop_test::Api_i>(table);
  AddTypedArrays<ptrop_test::Api_ulli>(table);
  AddTypedArrays<ptrop_test::Api_d>(table);
  AddTypedArrays<ptrop_test::Api_ld>(table);
  return table;
}

// ---- the sweep ----------------------------------------------------------------

class FaultSweep : public bktest::LogTest {};

TEST_F(FaultSweep, EveryAllocationOfEveryRoutine) {
  BKTEST_REQUIRE_FAULT_INJECTION();
  const std::vector<Scenario> table = Scenarios();
  long sites = 0, transient = 0, persistent_runs = 0, leaks = 0, wrong = 0, wrong_logs = 0;
  for (const Scenario& s : table) {
    SCOPED_TRACE(s.name);
    for (const bool persistent : {false, true}) {
      for (long k = 1;; ++k) {
        const char* mode = persistent ? "persistent" : "transient";
        SweepRun r(k, persistent, [this] { ClearLog(); }, [this] { return Log(); });
        s.body(r);
        const bool failed = r.failed();
        const std::string want = failed ? s.log(k, persistent) : std::string();
        if (r.log() != want) {
          ++wrong;
          ++wrong_logs;
          ADD_FAILURE() << s.name << ": allocation " << k << " failing (" << mode
                        << "): log\n  got:  " << ::testing::PrintToString(r.log())
                        << "\n  want: " << ::testing::PrintToString(want);
        }
        for (const std::string& what : r.wrong()) {
          ++wrong;
          ADD_FAILURE() << s.name << ": allocation " << k << " failing (" << mode
                        << "): wrong result: " << what;
        }
        if (r.live() != 0) {
          ++leaks;
          ADD_FAILURE() << s.name << ": allocation " << k << " failing (" << mode << "): "
                        << r.live() << " block(s) leaked";
        }
        if (!failed) {
          if (!persistent) sites += r.allocations();
          break;
        }
        ++(persistent ? persistent_runs : transient);
        if (k > 100000) {
          ADD_FAILURE() << s.name << ": the sweep does not end";
          break;
        }
      }
    }
  }
  std::printf(
      "fault sweep: %zu scenarios, %ld allocation sites, %ld transient and %ld persistent runs, "
      "%ld leaks, %ld wrong results (%ld of them logs)\n",
      table.size(), sites, transient, persistent_runs, leaks, wrong, wrong_logs);
  EXPECT_EQ(leaks, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
