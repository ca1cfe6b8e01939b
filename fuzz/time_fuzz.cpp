// Durations on fuzzed doubles (every bit pattern: NaNs, infinities,
// subnormals, huge values). For every finite x, time_format gives whole
// fields in their ranges, never -0; for |x| < 2^53 they equal the exact
// integer division of floor(x) and time_second gives floor(x) back, beyond
// they sum back to x within a double's precision. NaN gives six NaNs, an
// infinity that infinity as the years and zeros. The box of
// time_display holds printf's bytes for the fields, those that round to zero
// printed as 0; time_add and time_sub
// agree with the sum and the difference (never negative); an incomplete
// operand gives time_second's line and null.
//
// Input: two doubles (raw bytes), a selector, then six raw field values.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "basekit/tim.h"
#include "fuzz_support.h"

namespace {

double take_double(bkfuzz::Input& in) {
  const uint64_t bits = in.u64();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string fields(const t_time* t) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.17g y %.17g mo %.17g d %.17g h %.17g mi %.17g s", *t->yea,
                *t->mon, *t->day, *t->hou, *t->min, *t->sec);
  return buf;
}

// The split of a whole number of seconds by integer division.
void split(int64_t x, int64_t out[6]) {
  const int64_t unit[] = {31536000, 2592000, 86400, 3600, 60, 1};
  int64_t y = x / unit[0];
  if (x % unit[0] < 0) --y;
  int64_t r = x - y * unit[0];
  out[0] = y;
  for (int i = 1; i < 6; ++i) {
    out[i] = r / unit[i];
    r -= out[i] * unit[i];
  }
}

void check_format(double x, t_time* t) {
  time_format(x, t);
  const double got[] = {*t->yea, *t->mon, *t->day, *t->hou, *t->min, *t->sec};
  char at[128];
  std::snprintf(at, sizeof at, "x = %.17g (%a): ", x, x);
  if (std::isnan(x)) {
    for (double v : got) BKFUZZ_CHECK(std::isnan(v), at + fields(t));
    return;
  }
  if (std::isinf(x)) {
    BKFUZZ_CHECK(got[0] == x, at + fields(t));
    for (int i = 1; i < 6; ++i) BKFUZZ_CHECK(got[i] == 0, at + fields(t));
    return;
  }
  for (double v : got) {
    BKFUZZ_CHECK(std::floor(v) == v, at + fields(t));
    BKFUZZ_CHECK(v != 0 || !std::signbit(v), "a -0 field: " + (at + fields(t)));
  }
  BKFUZZ_CHECK(got[1] >= 0 && got[2] >= 0 && got[3] >= 0 && got[4] >= 0 && got[5] >= 0,
               "negative field: " + (at + fields(t)));
  BKFUZZ_CHECK(*t->mon <= 12 && *t->day <= 29 && *t->hou <= 23 && *t->min <= 59 && *t->sec <= 59,
               "field out of range: " + (at + fields(t)));
  BKFUZZ_CHECK(*t->mon < 12 || *t->day <= 4, "month 12 past day 4: " + (at + fields(t)));
  const double fx = std::floor(x);
  if (!(std::fabs(x) < 9007199254740992.0)) {
    // Beyond 2^53 the fields sum back to x within a double's precision.
    const double back = time_second(t);
    BKFUZZ_CHECK(std::fabs(back - fx) <= std::fabs(fx) * 0x1p-51, "sum: " + (at + fields(t)));
    return;
  }
  int64_t want[6];
  split(static_cast<int64_t>(fx), want);
  for (int i = 0; i < 6; ++i)
    BKFUZZ_CHECK(got[i] == static_cast<double>(want[i]), "time_format " + (at + fields(t)));
  BKFUZZ_CHECK(time_second(t) == fx, "time_second(time_format(x)) != floor(x): " + fields(t));
}

void check_display(const t_time* t) {
  static const char kBox[] =
      "\n+----------------------+\n|         TIME         |\n+----------------------+"
      "\n| %10.0f year(s)   |\n| %10.0f month(s)  |\n| %10.0f day(s)    |"
      "\n| %10.0f hour(s)   |\n| %10.0f minute(s) |\n| %10.0f second(s) |"
      "\n+----------------------+\n";
  double v[] = {*t->yea, *t->mon, *t->day, *t->hou, *t->min, *t->sec};
  for (double& q : v)
    if (std::rint(q) == 0) q = 0;
  const int n = std::snprintf(nullptr, 0, kBox, v[0], v[1], v[2], v[3], v[4], v[5]);
  BKFUZZ_CHECK(n > 0, "reference box");
  std::string want(static_cast<std::size_t>(n), '\0');
  std::snprintf(want.data(), want.size() + 1, kBox, v[0], v[1], v[2], v[3], v[4], v[5]);
  bkfuzz::StdoutBegin();
  time_display(t);
  const std::string got = bkfuzz::StdoutEnd();
  BKFUZZ_CHECK(got == want, "time_display\n" + got);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const double x1 = take_double(in);
  const double x2 = take_double(in);
  const uint8_t sel = in.u8();

  t_time* a = time_create_structure();
  t_time* b = time_create_structure();
  BKFUZZ_CHECK(a != nullptr && b != nullptr && !is_time_null(a), "time_create_structure");
  BKFUZZ_CHECK(time_second(a) == 0, "a fresh record is not zero");
  check_format(x1, a);
  check_format(x2, b);
  if (sel & 1) check_display(a);

  // Sum and difference of two records of whole seconds.
  const double sa = time_second(a), sb = time_second(b);
  t_time* sum = time_add(a, b);
  t_time* diff = time_sub(a, b);
  BKFUZZ_CHECK(sum != nullptr && diff != nullptr, "time_add / time_sub");
  if (std::fabs(sa) < 4503599627370496.0 && std::fabs(sb) < 4503599627370496.0) {
    BKFUZZ_CHECK(time_second(sum) == sa + sb, "time_add: " + fields(sum));
    BKFUZZ_CHECK(time_second(diff) == (sa - sb < 0 ? 0 : sa - sb), "time_sub: " + fields(diff));
  }
  time_destroy_structure(sum);
  time_destroy_structure(diff);

  // Fields of the caller's own choosing, in or out of range: time_second
  // takes them as they are, time_format of that sum must not crash.
  if (sel & 2) {
    double* const f[] = {a->yea, a->mon, a->day, a->hou, a->min, a->sec};
    for (double* p : f) *p = take_double(in);
    (void)time_second(a);
    if (sel & 1) check_display(a);
    time_format(time_second(a), b);
  }

  // An incomplete operand: time_second's line and null, nothing left over.
  if (sel & 4) {
    t_time broken = *b;
    broken.day = nullptr;
    const long mark = bkfuzz::LogMark();
    errno = EDOM;
    t_time* r = (sel & 8) ? time_sub(&broken, a) : time_add(a, &broken);
    BKFUZZ_CHECK(r == nullptr, "time_add / time_sub of an incomplete record");
    char want[256];
    std::snprintf(want, sizeof want, "tim::time_second -> %s\n", std::strerror(EDOM));
    BKFUZZ_CHECK(bkfuzz::LogSince(mark) == want, "log: " + bkfuzz::LogSince(mark));
  }
  time_destroy_structure(a);
  time_destroy_structure(b);
  return 0;
}
