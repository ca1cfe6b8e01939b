#include "basekit/tim.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "basekit/internal/diag.h"
#include "basekit/ptrop.h"

namespace {

constexpr double kYear = 31536000.0;
constexpr double kMonth = 2592000.0;
constexpr double kDay = 86400.0;
constexpr double kHour = 3600.0;
constexpr double kMinute = 60.0;
constexpr double kUnit[] = {kYear, kMonth, kDay, kHour, kMinute, 1.0};

// The rounding mode set to nearest while the object lives, the caller's
// restored after: the durations come out the same in every mode.
class ToNearest {
 public:
  ToNearest() : mode_(std::fegetround()) {
    if (mode_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~ToNearest() {
    if (mode_ != FE_TONEAREST) std::fesetround(mode_);
  }
  ToNearest(const ToNearest&) = delete;
  ToNearest& operator=(const ToNearest&) = delete;

 private:
  int mode_;
};

// Returns v, which the compiler can then neither compute before the switch
// to nearest nor after the switch back.
double fenced(double v) {
  __asm__ volatile("" : "+m"(v) : : "memory");
  return v;
}

t_time* combine(const t_time* t1, const t_time* t2, bool subtract) {
  const ToNearest nearest;
  t_time* r = time_create_structure();
  const double a = time_second(t1);
  const double b = time_second(t2);
  if (is_time_null(t1) || is_time_null(t2)) {
    // The -1 of an incomplete operand is not a duration: no result.
    if (r != nullptr) time_destroy_structure(r);
    return nullptr;
  }
  double x = a + b;
  if (subtract) {
    const double d = a - b;
    x = d < 0 ? 0 : d;
  }
  time_format(fenced(x), r);
  return r;
}

}  // namespace

extern "C" {

t_time* time_create_structure(void) {
  t_time* t = static_cast<t_time*>(std::malloc(sizeof *t));
  if (t == nullptr) {
    basekit::internal::log_errno("tim::time_create_structure -> %s\n");
    return nullptr;
  }
  double** const f[] = {&t->yea, &t->mon, &t->day, &t->hou, &t->min, &t->sec};
  for (int i = 0; i < 6; ++i) {
    *f[i] = allocate_1D_d(1);
    if (*f[i] == nullptr) {
      while (i-- > 0) deallocate_1D_d(*f[i]);
      std::free(t);
      return nullptr;
    }
    **f[i] = 0.0;
  }
  return t;
}

unsigned int is_time_null(const t_time* t) {
  return t == nullptr || t->yea == nullptr || t->mon == nullptr || t->day == nullptr ||
         t->hou == nullptr || t->min == nullptr || t->sec == nullptr;
}

void time_destroy_structure(t_time* t) {
  if (t == nullptr) {
    basekit::internal::log_errno("tim::time_destroy_structure -> %s\n");
    return;
  }
  double* const f[] = {t->yea, t->mon, t->day, t->hou, t->min, t->sec};
  for (double* p : f)
    if (p != nullptr) deallocate_1D_d(p);
  std::free(t);
}

void time_display(const t_time* t) {
  if (is_time_null(t)) {
    basekit::internal::log_errno("tim::time_display -> %s\n");
    return;
  }
  // Each quantity rounded as printf rounds to nearest, a zero printed as 0.
  double v[] = {*t->yea, *t->mon, *t->day, *t->hou, *t->min, *t->sec};
  {
    const ToNearest nearest;
    for (double& q : v) {
      q = fenced(std::rint(fenced(q)));
      if (q == 0) q = 0;
    }
  }
  const basekit::internal::errno_saver keep;  // a failed write to stdout leaves errno alone
  std::fputs("\n+----------------------+", stdout);
  std::fputs("\n|         TIME         |", stdout);
  std::fputs("\n+----------------------+", stdout);
  std::printf("\n| %10.0f year(s)   |", v[0]);
  std::printf("\n| %10.0f month(s)  |", v[1]);
  std::printf("\n| %10.0f day(s)    |", v[2]);
  std::printf("\n| %10.0f hour(s)   |", v[3]);
  std::printf("\n| %10.0f minute(s) |", v[4]);
  std::printf("\n| %10.0f second(s) |", v[5]);
  std::fputs("\n+----------------------+\n", stdout);
}

// The split runs from the year down, each field the floor of what is left
// over divided by its unit, the remainder carried to the next unit. The
// fraction is dropped first: a tiny negative x would otherwise give -0 years
// (its quotient underflows) or round its first remainder up to a whole year.
// Below 2^53 every product and difference is exact. Beyond it the product of
// the years and the year is not, so the year is split off in 128-bit
// integers while x fits them (the count then rounded to a double), and above
// that with fmod (exact) and a quotient that far exceeds 2^53, stepped toward
// zero until the years times the year stay within x: summing the fields back
// never overflows. All of it runs to nearest, whatever the caller's mode.
void time_format(double x, t_time* t) {
  if (is_time_null(t)) {
    basekit::internal::log_errno("tim::time_format -> %s\n");
    return;
  }
  double* const f[] = {t->yea, t->mon, t->day, t->hou, t->min, t->sec};
  if (std::isnan(x) || std::isinf(x)) {
    *f[0] = x;
    for (int i = 1; i < 6; ++i) *f[i] = std::isnan(x) ? x : 0.0;
    return;
  }
  const ToNearest nearest;
  double r = std::floor(fenced(x));
  if (r == 0) r = 0;  // -0 splits as +0
  int i = 0;
  if (std::fabs(r) >= 0x1p53 && std::fabs(r) < 0x1p127) {
    __extension__ typedef __int128 wide;
    const wide w = static_cast<wide>(r);
    const wide year = static_cast<wide>(kYear);
    wide q = w / year, rest = w % year;
    if (rest < 0) {
      rest += year;
      --q;
    }
    *f[i++] = fenced(static_cast<double>(q));
    r = static_cast<double>(rest);
  } else if (std::fabs(r) >= 0x1p127) {
    double y = std::fmod(r, kYear);
    if (y < 0) y += kYear;
    if (y == 0) y = 0;
    double n = r / kYear;
    while (!(std::fabs(kYear * n) <= std::fabs(r))) n = std::nextafter(n, 0.0);
    *f[i++] = fenced(n);
    r = y;
  }
  for (; i < 6; ++i) {
    *f[i] = fenced(std::floor(r / kUnit[i]));
    r -= kUnit[i] * *f[i];
  }
}

double time_second(const t_time* t) {
  if (is_time_null(t)) {
    basekit::internal::log_errno("tim::time_second -> %s\n");
    return -1;
  }
  const ToNearest nearest;  // the sum to nearest in every mode
  return fenced(kYear * *t->yea + kMonth * *t->mon + kDay * *t->day + kHour * *t->hou +
                kMinute * *t->min + *t->sec);
}

t_time* time_add(const t_time* t1, const t_time* t2) { return combine(t1, t2, false); }

t_time* time_sub(const t_time* t1, const t_time* t2) { return combine(t1, t2, true); }

}  // extern "C"
