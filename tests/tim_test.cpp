#include "basekit/tim.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "basekit/ptrop.h"
#include "bktest.h"

namespace {

using bktest::Line;
using Fields = std::array<double, 6>;  // yea, mon, day, hou, min, sec

constexpr double kDaySeconds = 86400;
constexpr int64_t kYear = 31536000;
constexpr int64_t kMonth = 2592000;
constexpr int64_t kMax = (int64_t{1} << 53) - 1;
constexpr Fields kZero = {0, 0, 0, 0, 0, 0};

const char* const kCreateLine = "tim::time_create_structure -> %s\n";
const char* const kAllocLine = "allocate::allocate_1D_d -> %s\n";
const char* const kDestroyLine = "tim::time_destroy_structure -> %s\n";
const char* const kDisplayLine = "tim::time_display -> %s\n";
const char* const kFormatLine = "tim::time_format -> %s\n";
const char* const kSecondLine = "tim::time_second -> %s\n";

double** Field(t_time* t, int i) {
  double** const f[] = {&t->yea, &t->mon, &t->day, &t->hou, &t->min, &t->sec};
  return f[i];
}

Fields Read(t_time* t) {
  Fields v{};
  for (int i = 0; i < 6; ++i) v[i] = **Field(t, i);
  return v;
}

void Store(t_time* t, const Fields& v) {
  for (int i = 0; i < 6; ++i) **Field(t, i) = v[i];
}

// A new record split from x seconds.
t_time* Make(double x) {
  t_time* t = time_create_structure();
  time_format(x, t);
  return t;
}

// The split by exact integer floor division.
Fields Split(int64_t x) {
  int64_t y = x / kYear;
  if (x % kYear < 0) --y;
  int64_t r = x - y * kYear;
  const int64_t mon = r / kMonth;
  r -= mon * kMonth;
  return {double(y),
          double(mon),
          double(r / 86400),
          double(r % 86400 / 3600),
          double(r % 3600 / 60),
          double(r % 60)};
}

// The box for these quantities, from the formats of its lines.
std::string Box(const Fields& v) {
  static const char* const kRows[] = {"\n| %10.0f year(s)   |", "\n| %10.0f month(s)  |",
                                      "\n| %10.0f day(s)    |", "\n| %10.0f hour(s)   |",
                                      "\n| %10.0f minute(s) |", "\n| %10.0f second(s) |"};
  std::string out =
      "\n+----------------------+\n|         TIME         |\n+----------------------+";
  for (int i = 0; i < 6; ++i) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kRows[i], v[i]);
    out += buf;
  }
  return out + "\n+----------------------+\n";
}

// Widths of the lines of a box, the empty one before it included.
std::string Widths(const std::string& box) {
  std::ostringstream out;
  std::istringstream in(box);
  for (std::string line; std::getline(in, line);) out << line.size() << ' ';
  return out.str();
}

class TimTest : public bktest::LogTest {};

TEST_F(TimTest, FreshRecordIsCompleteAndZero) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(is_time_null(t), 0u);
  EXPECT_EQ(Read(t), kZero);
  EXPECT_EQ(time_second(t), 0.0);
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

TEST_F(TimTest, SplitsSeconds) {
  const struct {
    double x;
    Fields want;
  } cases[] = {
      {0, kZero},
      {59.9, {0, 0, 0, 0, 0, 59}},
      {90, {0, 0, 0, 0, 1, 30}},
      {3661.75, {0, 0, 0, 1, 1, 1}},
      {86400 + 3600 + 60 + 1, {0, 0, 1, 1, 1, 1}},
      {360 * kDaySeconds, {0, 12, 0, 0, 0, 0}},
      {31536000 - 1, {0, 12, 4, 23, 59, 59}},
      {31536000, {1, 0, 0, 0, 0, 0}},
      {300 * kDaySeconds + 100 * kDaySeconds, {1, 1, 5, 0, 0, 0}},
      {-1, {-1, 12, 4, 23, 59, 59}},
      {-0.5, {-1, 12, 4, 23, 59, 59}},
      {-1e-10, {-1, 12, 4, 23, 59, 59}},   // x + 31536000 rounds to a whole year
      {-5e-324, {-1, 12, 4, 23, 59, 59}},  // x / 31536000 underflows to -0
      {-31536000, {-1, 0, 0, 0, 0, 0}},
      {double(kMax), {285616414, 8, 24, 7, 36, 31}},
      {double(-kMax), {-285616415, 3, 10, 16, 23, 29}},
  };
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    Store(t, {7, 7, 7, 7, 7, 7});  // every field is overwritten
    time_format(c.x, t);
    EXPECT_EQ(Read(t), c.want);
  }
  time_format(-1, t);
  EXPECT_EQ(time_second(t), -1.0);
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

// Whole seconds below 2^53 in magnitude split exactly and sum back exactly,
// also next to the year boundaries where the first quotient is closest to a
// whole number.
TEST_F(TimTest, WholeSecondsSplitExactlyAndSumBack) {
  std::vector<int64_t> xs;
  const int64_t top = kMax / kYear;
  for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{2}, top - 1, top})
    for (const int64_t d : {-1, 0, 1})
      for (const int64_t s : {1, -1})
        if (k * kYear + d <= kMax) xs.push_back(s * (k * kYear + d));
  xs.push_back(kMax);
  xs.push_back(-kMax);
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 200000; ++i) {
    const int64_t m = int64_t(rng() >> (11 + rng() % 53));  // every scale up to 2^53
    xs.push_back(rng() & 1 ? -m : m);
  }
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  for (const int64_t x : xs) {
    time_format(double(x), t);
    EXPECT_EQ(Read(t), Split(x)) << "x = " << x;
    EXPECT_EQ(time_second(t), double(x)) << "x = " << x;
    if (HasFailure()) break;
  }
  time_destroy_structure(t);
}

TEST_F(TimTest, SumTakesStoredQuantitiesAsTheyAre) {
  const struct {
    Fields v;
    double want;
  } cases[] = {
      {{0, 0, 0, 0, 0, 90}, 90},
      {{1, 13, -1, 0.5, 0, 0.25}, 31536000.0 + 13 * 2592000.0 - 86400 + 1800 + 0.25},
  };
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  for (const auto& c : cases) {
    Store(t, c.v);
    EXPECT_EQ(time_second(t), c.want);
  }
  time_destroy_structure(t);
}

TEST_F(TimTest, AddAndSubGiveNewRecords) {
  using Op = t_time* (*)(const t_time*, const t_time*);
  const struct {
    const char* name;
    Op op;
    double a, b;
    Fields want;
  } cases[] = {
      {"add", time_add, 300 * kDaySeconds, 100 * kDaySeconds, {1, 1, 5, 0, 0, 0}},
      {"add", time_add, 31536000 - 1, 1, {1, 0, 0, 0, 0, 0}},
      {"add", time_add, -1, 1, kZero},
      {"sub", time_sub, 300 * kDaySeconds, 100 * kDaySeconds, {0, 6, 20, 0, 0, 0}},
      {"sub", time_sub, 100 * kDaySeconds, 300 * kDaySeconds, kZero},
      {"sub", time_sub, 300 * kDaySeconds, 300 * kDaySeconds, kZero},
      {"sub", time_sub, 59, 90, kZero},
      {"sub", time_sub, 10, -1, {0, 0, 0, 0, 0, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ' ' << c.a << ' ' << c.b);
    t_time* t1 = Make(c.a);
    t_time* t2 = Make(c.b);
    const Fields v1 = Read(t1), v2 = Read(t2);
    t_time* r = c.op(t1, t2);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, t1);
    EXPECT_NE(r, t2);
    EXPECT_EQ(is_time_null(r), 0u);
    EXPECT_EQ(Read(r), c.want);
    EXPECT_EQ(Read(t1), v1);
    EXPECT_EQ(Read(t2), v2);
    time_destroy_structure(r);
    time_destroy_structure(t2);
    time_destroy_structure(t1);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(TimTest, DisplayPrintsTheBox) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  std::string out = bktest::CaptureStdout([&] { time_display(t); });
  EXPECT_EQ(out, Box(kZero));
  EXPECT_EQ(Widths(out), "0 24 24 24 24 24 24 24 24 24 24 ");
  EXPECT_NE(out.find("\n|          0 year(s)   |"), std::string::npos);

  // A quantity wider than ten columns widens its own line only.
  const Fields wide = {12345678901.0, -1234567890.0, 29, 23, 59.4, 1e10};
  Store(t, wide);
  out = bktest::CaptureStdout([&] { time_display(t); });
  EXPECT_EQ(out, Box(wide));
  EXPECT_EQ(Widths(out), "0 24 24 24 25 25 24 24 24 25 24 ");
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

TEST_F(TimTest, AbsentRecordIsRefused) {
  EXPECT_EQ(is_time_null(nullptr), 1u);
  EXPECT_EQ(Log(), "");
  PresetErrno();
  EXPECT_EQ(time_second(nullptr), -1.0);
  time_format(1, nullptr);
  const std::string out = bktest::CaptureStdout([] { time_display(nullptr); });
  time_destroy_structure(nullptr);
  EXPECT_EQ(out, "");
  const int e = kPresetErrno;
  EXPECT_EQ(Log(), Line(kSecondLine, e) + Line(kFormatLine, e) + Line(kDisplayLine, e) +
                       Line(kDestroyLine, e));
}

// A record missing any one array is refused by every routine but destruction,
// which releases what is there.
TEST_F(TimTest, IncompleteRecordIsRefusedAndStillReleased) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "field " << i << " absent");
    bktest::FaultWindow w;
    t_time* t = time_create_structure();
    ASSERT_NE(t, nullptr);
    Store(t, {7, 7, 7, 7, 7, 7});
    double* const kept = *Field(t, i);
    *Field(t, i) = nullptr;
    EXPECT_EQ(is_time_null(t), 1u);
    PresetErrno();
    EXPECT_EQ(time_second(t), -1.0);
    time_format(100, t);
    const std::string out = bktest::CaptureStdout([&] { time_display(t); });
    EXPECT_EQ(out, "");
    const int e = kPresetErrno;
    EXPECT_EQ(Log(), Line(kSecondLine, e) + Line(kFormatLine, e) + Line(kDisplayLine, e));
    for (int j = 0; j < 6; ++j) {
      if (j == i) continue;
      EXPECT_EQ(**Field(t, j), 7.0) << "field " << j << " changed";
    }
    ClearLog();
    time_destroy_structure(t);
    EXPECT_EQ(Log(), "");
    deallocate_1D_d(kept);
    w.stop();
    if (bktest::FaultInjectionAvailable()) {
      EXPECT_EQ(w.live_blocks(), 0u);
    }
  }
}

TEST_F(TimTest, AddAndSubRefuseAnIncompleteOperand) {
  // Variant 0 is an absent record, variant 1 + i lacks field i.
  for (int variant = 0; variant < 7; ++variant) {
    for (const bool second : {false, true}) {
      for (const bool sub : {false, true}) {
        SCOPED_TRACE(testing::Message() << "variant " << variant << (second ? " as t2" : " as t1")
                                        << (sub ? " sub" : " add"));
        t_time* good = Make(100);
        t_time* bad = nullptr;
        double* kept = nullptr;
        if (variant > 0) {
          bad = Make(50);
          kept = *Field(bad, variant - 1);
          *Field(bad, variant - 1) = nullptr;
        }
        ClearLog();
        bktest::FaultWindow w;
        PresetErrno();
        const t_time* t1 = second ? good : bad;
        const t_time* t2 = second ? bad : good;
        t_time* r = sub ? time_sub(t1, t2) : time_add(t1, t2);
        w.stop();
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(Log(), Line(kSecondLine, kPresetErrno));
        if (bktest::FaultInjectionAvailable()) {
          EXPECT_EQ(w.allocations(), 7);  // the result was made, then released
          EXPECT_EQ(w.live_blocks(), 0u);
        }
        EXPECT_EQ(Read(good), Split(100));
        if (bad != nullptr) {
          time_destroy_structure(bad);
          deallocate_1D_d(kept);
        }
        time_destroy_structure(good);
      }
    }
  }
  ClearLog();
  PresetErrno();
  EXPECT_EQ(time_add(nullptr, nullptr), nullptr);
  EXPECT_EQ(Log(), Line(kSecondLine, kPresetErrno) + Line(kSecondLine, kPresetErrno));
}

}  // namespace
