/*
 * Checks the split of a number of seconds into six quantities, from years down to seconds, and the
 * sum, addition, subtraction and printing of such records. Expected values come from separate
 * models: Split divides integers, Growing takes floors in floating point, and Box formats the
 * printed text. The helpers Field, Read and Store follow the record's array pointers unchecked, so
 * a test completes a record before handing it to Read or Store. Records are filled by time_format
 * or Store and released by the test. Many tests end by comparing Log() with the exact lines
 * expected, often none.
 */
#include "basekit/tim.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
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
// A year is 365 days and a month 30, so twelve months leave five days over. The month field
// therefore runs from 0 to 12, and the day field stops at 4 when the month is 12.
constexpr int64_t kYear = 31536000;
constexpr int64_t kMonth = 2592000;
// 2^53 - 1: whole numbers up to this magnitude convert to double without rounding, so integer and
// floating-point results can be compared for equality.
constexpr int64_t kMax = (int64_t{1} << 53) - 1;
constexpr Fields kZero = {0, 0, 0, 0, 0, 0};

const char* const kCreateLine = "tim::time_create_structure -> %s\n";
const char* const kAllocLine = "allocate::allocate_1D_d -> %s\n";
const char* const kDestroyLine = "tim::time_destroy_structure -> %s\n";
const char* const kDisplayLine = "tim::time_display -> %s\n";
const char* const kFormatLine = "tim::time_format -> %s\n";
// Refused operands of time_add and time_sub are reported with this line too, once for each operand
// that cannot be summed.
const char* const kSecondLine = "tim::time_second -> %s\n";

// Gives the address of the pointer member, not the value, so that a test can also set the pointer
// itself to null. The index follows the order of Fields and must lie in 0 to 5.
double** Field(t_time* t, int i) {
  double** const f[] = {&t->yea, &t->mon, &t->day, &t->hou, &t->min, &t->sec};
  return f[i];
}

Fields Read(t_time* t) {
  Fields v{};
  for (int i = 0; i < 6; ++i) v[i] = **Field(t, i);
  return v;
}

// Writes past time_format, so the quantities may be negative, fractional or out of range.
void Store(t_time* t, const Fields& v) {
  for (int i = 0; i < 6; ++i) **Field(t, i) = v[i];
}

// A new record split from x seconds.
t_time* Make(double x) {
  // The caller owns the record and releases it with time_destroy_structure.
  t_time* t = time_create_structure();
  time_format(x, t);
  return t;
}

// The split by exact integer floor division.
Fields Split(int64_t x) {
  int64_t y = x / kYear;
  // Integer division truncates toward zero, so a negative x with a remainder needs one year less.
  // For x = -1 the quotient 0 becomes -1 and r becomes 31535999, which splits into 12 months, 4
  // days, 23:59:59.
  if (x % kYear < 0) --y;
  int64_t r = x - y * kYear;
  // From here r is not negative, so plain division already rounds down.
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
  // Ten columns are a minimum width: a shorter number is padded to a line of 24 characters, a
  // longer one pushes the closing bar to the right.
  static const char* const kRows[] = {"\n| %10.0f year(s)   |", "\n| %10.0f month(s)  |",
                                      "\n| %10.0f day(s)    |", "\n| %10.0f hour(s)   |",
                                      "\n| %10.0f minute(s) |", "\n| %10.0f second(s) |"};
  std::string out =
      "\n+----------------------+\n|         TIME         |\n+----------------------+";
  for (int i = 0; i < 6; ++i) {
    // Large enough for DBL_MAX, whose 309 digits are joined by fewer than 20 other characters.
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
  // The box begins with a newline, hence the leading 0. The final newline adds no entry, so a box
  // gives eleven numbers: the empty line, three of heading, six rows and the bottom edge.
  for (std::string line; std::getline(in, line);) out << line.size() << ' ';
  return out.str();
}

class TimTest : public bktest::LogTest {};

TEST_F(TimTest, FreshRecordIsCompleteAndZero) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  // The answer is 0 for a record with all six arrays, and 1 for an absent record or one that lacks
  // an array.
  EXPECT_EQ(is_time_null(t), 0u);
  EXPECT_EQ(Read(t), kZero);
  EXPECT_EQ(time_second(t), 0.0);
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

// The value is rounded down to a whole second first, so 59.9 gives 59 and -0.5 splits like -1. For
// negative input only the year is negative; the other fields count forward from the start of that
// year.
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
  // The year contributes -31536000 and the lower fields 31535999, which together give back -1.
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
  // This is 285616414, the last year count that begins within kMax. Each chosen k is tried one
  // second before, at and after the boundary, with both signs.
  const int64_t top = kMax / kYear;
  for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{2}, top - 1, top})
    for (const int64_t d : {-1, 0, 1})
      for (const int64_t s : {1, -1})
        if (k * kYear + d <= kMax) xs.push_back(s * (k * kYear + d));
  xs.push_back(kMax);
  xs.push_back(-kMax);
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 200000; ++i) {
    // Shifting by 11 to 63 bits leaves between 53 and 1 significant bits, so short intervals are
    // drawn about as often as huge ones.
    const int64_t m = int64_t(rng() >> (11 + rng() % 53));  // every scale up to 2^53
    xs.push_back(rng() & 1 ? -m : m);
  }
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  for (const int64_t x : xs) {
    time_format(double(x), t);
    EXPECT_EQ(Read(t), Split(x)) << "x = " << x;
    EXPECT_EQ(time_second(t), double(x)) << "x = " << x;
    // Stops at the first bad value rather than reporting thousands of them.
    if (HasFailure()) break;
  }
  time_destroy_structure(t);
}

// The split as six expressions, each remainder formed afresh from x and the
// fields already stored, subtracting from left to right.
Fields Growing(double x) {
  const double y = 31536000, mo = 2592000, d = 86400, h = 3600, mi = 60;
  Fields v{};
  // With the fraction dropped here, the terms below are whole numbers; -0.5, for example, goes on
  // as -1.
  x = std::floor(x);
  v[0] = std::floor(x / y);
  v[1] = std::floor((x - y * v[0]) / mo);
  v[2] = std::floor((x - y * v[0] - mo * v[1]) / d);
  v[3] = std::floor((x - y * v[0] - mo * v[1] - d * v[2]) / h);
  v[4] = std::floor((x - y * v[0] - mo * v[1] - d * v[2] - h * v[3]) / mi);
  v[5] = std::floor(x - y * v[0] - mo * v[1] - d * v[2] - h * v[3] - mi * v[4]);
  return v;
}

// Below 2^53 the split is bit for bit that of the six expressions, on whole
// and fractional values of every scale and sign (-0 aside, which now gives +0
// years), and on every whole value near the first and the last year
// boundaries.
TEST_F(TimTest, SplitBelowTwoTo53IsThatOfTheSixExpressions) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  long compared = 0;
  const auto check = [&](double x) {
    // The six expressions give -0 years for -0, which the byte comparison would report against +0.
    // This input counts as passed but is not added to compared.
    if (x == 0 && std::signbit(x)) return true;
    time_format(x, t);
    const Fields got = Read(t), want = Growing(x);
    ++compared;
    if (std::memcmp(got.data(), want.data(), sizeof got) != 0) {
      ADD_FAILURE() << "x = " << std::hexfloat << x;
      return false;
    }
    return true;
  };
  const int64_t top = kMax / kYear;
  // A failed check leaves only the loop over d, so the remaining year boundaries are still tried.
  for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{2}, top - 1, top})
    for (int64_t d = -20000; d <= 20000; ++d)
      if (!check(double(k * kYear + d)) || !check(double(-k * kYear - d))) break;
  std::mt19937_64 rng(20260101);
  for (int i = 0; i < 3000000; ++i) {
    const int e = int(rng() % 54);  // up to 2^53
    // A fraction in [0, 1) with 53 random bits; scaled by 2^e, with e from 0 to 53, it stays below
    // 2^53.
    const double m = double(rng() >> 11) * 0x1p-53;
    const double x = std::ldexp(m, e) * (rng() & 1 ? -1 : 1);
    // Odd rounds keep the fraction, even rounds test the value rounded down.
    if (!check(i % 2 ? x : std::floor(x))) break;
  }
  // The boundary loops can contribute 5 * 40001 * 2 = 400010 comparisons on top of the random
  // ones, so this total guards against a test that skipped or broke off much of its work.
  EXPECT_GT(compared, 3000000);
  time_destroy_structure(t);
}

TEST_F(TimTest, ZeroOfEitherSignGivesPlusZero) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  // All four round down to zero; the last is the smallest positive double.
  for (const double x : {0.0, -0.0, 0.75, 0x1p-1074}) {
    SCOPED_TRACE(testing::Message() << "x = " << x);
    time_format(x, t);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(**Field(t, i), 0.0);
      // The equality above holds for -0 as well, so the sign needs its own check.
      EXPECT_FALSE(std::signbit(**Field(t, i))) << "field " << i;
    }
    EXPECT_EQ(bktest::CaptureStdout([&] { time_display(t); }), Box(kZero));
  }
  t_time* a = Make(-0.0);
  t_time* r = time_add(a, a);  // -0 + -0
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(std::signbit(*r->yea));
  time_destroy_structure(r);
  time_destroy_structure(a);
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

// NaN fills all six fields. An infinity stays in the years with zeros below it, so the sum gives
// the same infinity back instead of a NaN.
TEST_F(TimTest, NanAndInfinitiesHaveTheirOwnSplit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  time_format(nan, t);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isnan(**Field(t, i))) << "field " << i;
  EXPECT_TRUE(std::isnan(time_second(t)));
  for (const double x : {inf, -inf}) {
    SCOPED_TRACE(testing::Message() << "x = " << x);
    time_format(x, t);
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(Read(t), (Fields{x, 0, 0, 0, 0, 0}));
    EXPECT_EQ(time_second(t), x);
  }
  time_destroy_structure(t);
}

// Whole values of 2^53 and beyond, spread over every exponent up to DBL_MAX:
// the five fields below the years are in range and exact (against 128-bit
// integer division while the value fits), the year count exact while below
// 2^53, and the fields sum back to the value within a double's precision.
TEST_F(TimTest, LargeValuesSplitIntoRangesAndSumBack) {
  // The keyword stops pedantic builds from warning about the 128-bit type, which is a compiler
  // extension.
  __extension__ typedef __int128 Wide;
  std::vector<double> xs = {DBL_MAX, 0x1p53, 0x1p53 + 2, 7.28e22, 1.8e22, 0x1p53 * 31536000.0};
  std::mt19937_64 rng(20260102);
  while (xs.size() < 100000) {
    const double m = 1 + double(rng() >> 11) * 0x1p-53;
    // The exponents run from 53 to 1023, the largest a finite double has.
    xs.push_back(std::ldexp(m, 53 + int(rng() % 971)));  // 2^53 .. DBL_MAX
  }
  for (int64_t k : {1, 2, 3})  // next to multiples of the year
    for (double d : {-kYear * 1.0, 0.0, kYear * 1.0}) xs.push_back(0x1p60 * k + d);
  // The count is taken first because the loop appends to the vector it reads.
  const std::size_t n = xs.size();
  for (std::size_t i = 0; i < n; ++i) xs.push_back(-xs[i]);
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  for (const double x : xs) {
    time_format(x, t);
    const Fields v = Read(t);
    // The limits apply from index 1 on; the year entry is a placeholder, as years have no upper
    // bound.
    const double top[] = {0, 12, 29, 23, 59, 59};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(std::floor(v[i]), v[i]) << "field " << i << ", x = " << std::hexfloat << x;
      if (i > 0) {
        EXPECT_TRUE(v[i] >= 0 && v[i] <= top[i]) << "field " << i << ", x = " << x;
      }
    }
    // Twelve months use 360 of the 365 days, so only days 0 to 4 can follow.
    EXPECT_TRUE(v[1] < 12 || v[2] <= 4) << "x = " << x;
    EXPECT_EQ(std::signbit(v[0]), std::signbit(x)) << "x = " << x;
    const double back = time_second(t);
    // The margin is between two and four times the gap between neighbouring doubles at x.
    EXPECT_LE(std::fabs(back - x), std::fabs(x) * 0x1p-51)  // also false for inf
        << "x = " << std::hexfloat << x << ", sum " << back;
    // Keeps the conversion below well inside the 128-bit range.
    if (std::fabs(x) < 0x1p120) {
      const Wide w = Wide(x);
      Wide y = w / kYear;
      if (w % kYear < 0) --y;
      // The remainder lies between 0 and kYear - 1, so it fits 64 bits and Split gives it zero
      // years. That is why the comparison starts at field 1 and the year is checked apart.
      const Fields want = Split(int64_t(w - y * kYear));
      for (int i = 1; i < 6; ++i) EXPECT_EQ(v[i], want[i]) << "field " << i << ", x = " << x;
      if (y < (Wide{1} << 53) && -y < (Wide{1} << 53)) {
        EXPECT_EQ(v[0], double(y)) << "x = " << x;
      }
    }
    if (HasFailure()) break;
  }
  time_destroy_structure(t);
}

// Sums do not normalise or check ranges: 13 months, -1 day and half an hour count as written. The
// second case is 31536000 + 33696000 - 86400 + 1800 + 0.25 = 65147400.25.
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
  // A difference below zero comes out as the zero record: 59 - 90 gives zeros, not -31. Taking
  // away a negative operand still adds, so 10 - (-1) is 11. The 200 days left from 300 - 100 are 6
  // months and 20 days.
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
    // Taken before the call, to show afterwards that the operands were left unchanged.
    const Fields v1 = Read(t1), v2 = Read(t2);
    t_time* r = c.op(t1, t2);
    ASSERT_NE(r, nullptr);
    // The result has to be a record of its own, because all three are destroyed separately below.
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
  // The years, months and seconds each need eleven characters, counting the minus sign, so just
  // those three rows grow to 25. The minutes, 59.4, print as 59.
  EXPECT_EQ(Widths(out), "0 24 24 24 25 25 24 24 24 25 24 ");
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

// A box that cannot be written leaves errno as it was.
TEST_F(TimTest, DisplayThatCannotBeWrittenKeepsErrno) {
  t_time* t = Make(12345);
  ASSERT_NE(t, nullptr);
  {
    // The inner block ends the life of this object before the record is destroyed and the log
    // compared.
    bktest::FullStdout full;
    errno = EDOM;
    time_display(t);
    EXPECT_EQ(errno, EDOM);
    // Shows that writing really failed; without that, the unchanged errno would prove nothing.
    EXPECT_TRUE(std::ferror(stdout));
  }
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

// What the routines give for operands split from x and y in the rounding mode
// that is set, the box of the first included when asked.
struct Results {
  Fields format, stored_sum_of, add, sub, sub_reversed, sub_self;
  double second, stored_sum;
  std::string box;
};

// Consumes the record. A null result reads as six zeros, but destroying null writes a log line,
// which the caller's final check of an empty log would catch.
Fields Take(t_time* r) {
  Fields v{};
  if (r != nullptr) v = Read(r);
  time_destroy_structure(r);
  return v;
}

Results RunAll(double x, double y, const Fields& stored, bool with_box) {
  Results out;
  t_time* a = Make(x);
  t_time* b = Make(y);
  out.format = Read(a);
  out.second = time_second(a);
  out.add = Take(time_add(a, b));
  out.sub = Take(time_sub(a, b));
  out.sub_reversed = Take(time_sub(b, a));
  // Subtracting equal values gives -0 when rounding downward, so this case shows whether the zero
  // record keeps its sign in that mode.
  out.sub_self = Take(time_sub(a, a));
  if (with_box) out.box = bktest::CaptureStdout([&] { time_display(a); });
  // The second record is reused for arbitrary quantities, so this must follow the operations that
  // take it as an operand.
  Store(b, stored);
  out.stored_sum = time_second(b);
  time_destroy_structure(b);
  time_destroy_structure(a);
  return out;
}

// Bit for bit, so that -0 against +0 is a difference.
bool Same(const Results& a, const Results& b) {
  // Comparing bytes also lets NaN fields match each other, which == would not.
  const auto bits = [](const Fields& f, const Fields& g) {
    return std::memcmp(f.data(), g.data(), sizeof f) == 0;
  };
  return bits(a.format, b.format) && bits(a.add, b.add) && bits(a.sub, b.sub) &&
         bits(a.sub_reversed, b.sub_reversed) && bits(a.sub_self, b.sub_self) &&
         std::memcmp(&a.second, &b.second, sizeof a.second) == 0 &&
         std::memcmp(&a.stored_sum, &b.stored_sum, sizeof a.stored_sum) == 0 && a.box == b.box;
}

// Splits, sums, sums and differences of records give in every rounding mode
// what they give to nearest, and leave the caller's mode as it was: on edge
// values (boxes included) and on random whole values below 2^53 and beyond,
// with sums of stored quantities that are not whole.
TEST_F(TimTest, EveryRoundingModeGivesWhatToNearestGives) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs = {0,
                            -0.0,
                            20,
                            59.5,
                            -1e-10,
                            -5e-324,
                            31536000 - 1,
                            -31536000,
                            8830079999999999,
                            -8465380540416001,
                            double(kMax),
                            -double(kMax),
                            0x1p53,
                            0x1p53 + 2,
                            1e22,
                            0x1p127,
                            -0x1p127,
                            DBL_MAX,
                            -DBL_MAX,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN()};
  // Taken before the random values are appended: only indexes below it have their box compared.
  const std::size_t edges = xs.size();
  std::mt19937_64 rng(20261224);
  for (int i = 0; i < 4000; ++i) {
    const double below = double(rng() >> (11 + rng() % 53));
    const double beyond = std::ldexp(1 + double(rng() >> 11) * 0x1p-53, 53 + int(rng() % 971));
    xs.push_back(rng() & 1 ? -below : below);
    xs.push_back(rng() & 1 ? -beyond : beyond);
  }
  std::uniform_real_distribution<double> scale(-40, 40);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Pairs each value with another of the list, index 0 with 3 and index 5 with 38, so edge
    // values also meet random ones.
    const double x = xs[i], y = xs[(i * 7 + 3) % xs.size()];
    Fields stored{};
    // Magnitudes from about 2^-40 to 2^40 with either sign, so that the sum has bits to round.
    for (double& q : stored) q = std::exp2(scale(rng)) * (rng() & 1 ? -1 : 1);
    const bool with_box = i < edges;
    // The reference is computed before any mode is changed.
    const Results want = RunAll(x, y, stored, with_box);
    bktest::InEveryRoundingMode([&](int mode, const char* name) {
      const Results got = RunAll(x, y, stored, with_box);
      // The mode has to be read before it is reset, or a change made by the routines would go
      // unnoticed. The reset lets the checks and their messages run to nearest.
      const int left = std::fegetround();
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(left, mode);
      EXPECT_TRUE(Same(got, want)) << name << ", x = " << std::hexfloat << x << ", y = " << y;
    });
    if (HasFailure()) break;
  }
  EXPECT_EQ(Log(), "");
}

// Quantities that round to zero, of either sign, print as 0 in every mode;
// the others as printf rounds them to nearest.
TEST_F(TimTest, DisplayRoundsToNearestAndNeverPrintsMinusZero) {
  t_time* t = time_create_structure();
  ASSERT_NE(t, nullptr);
  // Ties go to the even neighbour: 0.5 and -0.5 become 0, 2.5 becomes 2 and -1.5 becomes -2. The
  // first two entries would print as -0 if the sign were kept.
  Store(t, {-0.0, -0.4, 0.5, -0.5, 2.5, -1.5});
  const std::string want = Box({0, 0, 0, 0, 2, -2});
  bktest::InEveryRoundingMode([&](int, const char* name) {
    const std::string out = bktest::CaptureStdout([&] { time_display(t); });
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(out, want) << name;
    EXPECT_EQ(out.find("-0 "), std::string::npos) << name;
  });
  time_destroy_structure(t);
  EXPECT_EQ(Log(), "");
}

TEST_F(TimTest, AbsentRecordIsRefused) {
  EXPECT_EQ(is_time_null(nullptr), 1u);
  EXPECT_EQ(Log(), "");
  // All four log lines must carry this value, so no call, including the capture of output, may
  // disturb errno for the next one.
  PresetErrno();
  // -1 is also the true sum of a record split from -1; the log line marks the refusal.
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
    // Opened before the record is made, so that its blocks are counted from the start.
    bktest::FaultWindow w;
    t_time* t = time_create_structure();
    ASSERT_NE(t, nullptr);
    Store(t, {7, 7, 7, 7, 7, 7});
    // Once the field is null, the record no longer leads to this array, so the test must release
    // it itself.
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
      // The missing field cannot be followed. The others still hold 7, so time_format refuses
      // before it writes anything.
      if (j == i) continue;
      EXPECT_EQ(**Field(t, j), 7.0) << "field " << j << " changed";
    }
    ClearLog();
    time_destroy_structure(t);
    EXPECT_EQ(Log(), "");
    deallocate_1D_d(kept);
    // Counting ends before the total is read; zero means the five remaining arrays, the record and
    // the kept array were all released.
    w.stop();
    EXPECT_EQ(w.live_blocks(), 0u);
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
        // The operands already exist here, so the window counts only what the addition or
        // subtraction allocates.
        bktest::FaultWindow w;
        PresetErrno();
        const t_time* t1 = second ? good : bad;
        const t_time* t2 = second ? bad : good;
        t_time* r = sub ? time_sub(t1, t2) : time_add(t1, t2);
        w.stop();
        EXPECT_EQ(r, nullptr);
        // One line only: the complete operand is summed without complaint.
        EXPECT_EQ(Log(), Line(kSecondLine, kPresetErrno));
        // Seven allocations match one record and its six arrays.
        EXPECT_EQ(w.allocations(), 7);  // the result was made, then released
        EXPECT_EQ(w.live_blocks(), 0u);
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
  // Two lines, because the second operand is still summed after the first has been refused.
  EXPECT_EQ(Log(), Line(kSecondLine, kPresetErrno) + Line(kSecondLine, kPresetErrno));
}

}  // namespace
