#include "basekit/tim.h"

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

t_time* combine(const t_time* t1, const t_time* t2, bool subtract) {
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
  time_format(x, r);
  return r;
}

}  // namespace

extern "C" {

t_time* time_create_structure(void) {
  t_time* t = static_cast<t_time*>(std::malloc(sizeof *t));
  if (t == nullptr) {
    basekit::log_errno("tim::time_create_structure -> %s\n");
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
    basekit::log_errno("tim::time_destroy_structure -> %s\n");
    return;
  }
  double* const f[] = {t->yea, t->mon, t->day, t->hou, t->min, t->sec};
  for (double* p : f)
    if (p != nullptr) deallocate_1D_d(p);
  std::free(t);
}

void time_display(const t_time* t) {
  if (is_time_null(t)) {
    basekit::log_errno("tim::time_display -> %s\n");
    return;
  }
  std::fputs("\n+----------------------+", stdout);
  std::fputs("\n|         TIME         |", stdout);
  std::fputs("\n+----------------------+", stdout);
  std::printf("\n| %10.0f year(s)   |", *t->yea);
  std::printf("\n| %10.0f month(s)  |", *t->mon);
  std::printf("\n| %10.0f day(s)    |", *t->day);
  std::printf("\n| %10.0f hour(s)   |", *t->hou);
  std::printf("\n| %10.0f minute(s) |", *t->min);
  std::printf("\n| %10.0f second(s) |", *t->sec);
  std::fputs("\n+----------------------+\n", stdout);
}

// Each remainder is formed afresh from x and the fields already stored, never
// carried over, so every field is the floor of its own quotient. The fraction
// is dropped first: a tiny negative x would otherwise give -0 years (its
// quotient underflows) or round its first remainder up to a whole year.
void time_format(double x, t_time* t) {
  if (is_time_null(t)) {
    basekit::log_errno("tim::time_format -> %s\n");
    return;
  }
  x = std::floor(x);
  *t->yea = std::floor(x / kYear);
  *t->mon = std::floor((x - kYear * *t->yea) / kMonth);
  *t->day = std::floor((x - kYear * *t->yea - kMonth * *t->mon) / kDay);
  *t->hou = std::floor((x - kYear * *t->yea - kMonth * *t->mon - kDay * *t->day) / kHour);
  *t->min = std::floor((x - kYear * *t->yea - kMonth * *t->mon - kDay * *t->day - kHour * *t->hou) /
                       kMinute);
  *t->sec = std::floor(x - kYear * *t->yea - kMonth * *t->mon - kDay * *t->day - kHour * *t->hou -
                       kMinute * *t->min);
}

double time_second(const t_time* t) {
  if (is_time_null(t)) {
    basekit::log_errno("tim::time_second -> %s\n");
    return -1;
  }
  return kYear * *t->yea + kMonth * *t->mon + kDay * *t->day + kHour * *t->hou + kMinute * *t->min +
         *t->sec;
}

t_time* time_add(const t_time* t1, const t_time* t2) { return combine(t1, t2, false); }

t_time* time_sub(const t_time* t1, const t_time* t2) { return combine(t1, t2, true); }

}  // extern "C"
