#include "basekit/ptrop.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "basekit/internal/diag.h"
#include "basekit/internal/listing.h"
#include "basekit/internal/long_double.h"

namespace {

using namespace basekit::internal;

// ---- per-type facts ---------------------------------------------------------

// The log lines of one element type; each array is indexed by dimension - 1.
struct Lines {
  const char* allocate[3];
  const char* deallocate[3];
  const char* display[3];
  const char* create[3];
  const char* destroy[3];
  const char* displayda[3];
};

template <class T>
struct Type;

#define BK_LINES_(group, op, t)                                             \
  {                                                                         \
    group "::" op "_1D_" #t " -> %s\n", group "::" op "_2D_" #t " -> %s\n", \
        group "::" op "_3D_" #t " -> %s\n"                                  \
  }

#define BK_TYPE_(t, T)                                                                           \
  template <>                                                                                    \
  struct Type<T> {                                                                               \
    template <int N>                                                                             \
    using D = std::conditional_t<N == 1, t_1D##t, std::conditional_t<N == 2, t_2D##t, t_3D##t>>; \
    static constexpr Lines lines = {                                                             \
        BK_LINES_("allocate", "allocate", t),  BK_LINES_("deallocate", "deallocate", t),         \
        BK_LINES_("display_da", "display", t), BK_LINES_("create_da", "create", t),              \
        BK_LINES_("destroy_da", "destroy", t), BK_LINES_("display_da", "displayda", t),          \
    };                                                                                           \
  };
BASEKIT_PTROP_TYPES(BK_TYPE_)
#undef BK_TYPE_
#undef BK_LINES_

template <class T>
constexpr const Lines& lines = Type<T>::lines;

// The descriptor of N dimensions and its sizes as an array.
template <class T, int N>
using Desc = typename Type<T>::template D<N>;

template <class D>
void get_sizes(const D* s, uint64_t* n) {
  n[0] = s->x;
  if constexpr (requires { s->y; }) n[1] = s->y;
  if constexpr (requires { s->z; }) n[2] = s->z;
}

template <class D>
void set_sizes(D* s, const uint64_t* n) {
  s->x = n[0];
  if constexpr (requires { s->y; }) s->y = n[1];
  if constexpr (requires { s->z; }) s->z = n[2];
}

// ---- allocation and release -------------------------------------------------

// How a count n is taken, read from its parts (sign, significand m,
// exponent e) instead of with long double comparisons and a conversion,
// which cost 3-6 ns of a 20-55 ns allocation of 1000 elements on the x87
// (two control-word switches) and more where they are done in software. The
// answers are those of the comparisons: kRefused when !(n >= 0) (below zero,
// NaN, an encoding that the x87 rejects) or when n <= max is not whole;
// kTooLarge when n > max (+infinity too); otherwise kWhole with the count (0
// for zero of either sign).
enum class Count { kWhole, kRefused, kTooLarge };

[[gnu::always_inline]] inline Count read_count(long double n, uint64_t max, uint64_t* count) {
  const LongDouble p = parts(n);
  if (p.kind == LongDouble::kInfinite && !p.negative) return Count::kTooLarge;
  if (p.kind != LongDouble::kFinite) return Count::kRefused;
  if (p.m == 0) {
    *count = 0;
    return Count::kWhole;
  }
  if (p.negative) return Count::kRefused;
  uint128 whole;
  bool fraction;
  if (p.e >= 0) {
    if (p.e > 62 || (p.m >> (63 - p.e)) != 0) return Count::kTooLarge;  // max < 2^63
    whole = p.m << p.e;
    fraction = false;
  } else if (p.e > -128) {
    whole = p.m >> -p.e;
    fraction = (p.m & ((uint128{1} << -p.e) - 1)) != 0;
  } else {
    whole = 0;
    fraction = true;
  }
  if (whole > max || (whole == max && fraction)) return Count::kTooLarge;
  if (fraction) return Count::kRefused;
  *count = static_cast<uint64_t>(whole);
  return Count::kWhole;
}

// A count that is not a whole number >= 0 is refused as it stands; one whose
// byte size passes PTRDIFF_MAX (+infinity too) fails as the allocator would
// fail it, with ENOMEM. Inlined into allocate_1D_<t>, so the count is not
// passed on a second time.
template <class T>
[[gnu::always_inline]] inline T* alloc1(long double n) {
  uint64_t count = 0;
  switch (read_count(n, PTRDIFF_MAX / sizeof(T), &count)) {
    case Count::kRefused:
      log_errno(lines<T>.allocate[0]);
      return nullptr;
    case Count::kTooLarge:
      errno = ENOMEM;
      log_errno(lines<T>.allocate[0]);
      return nullptr;
    case Count::kWhole:
      break;
  }
  T* p = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (p == nullptr) log_errno(lines<T>.allocate[0]);
  return p;
}

// Calls f on every block `depth` levels below the table p (0: p itself), in
// index order; s holds the sizes of the levels above it.
template <class P, class F>
void each(P* p, const uint64_t* s, int depth, F f) {
  if (depth == 0) return f(p);
  if constexpr (std::is_pointer_v<P>)
    for (uint64_t i = 0; i < s[0]; ++i) each(p[i], s + 1, depth - 1, f);
}

// Releases an array of N dimensions level by level, the rows first and the
// top table last; s holds its first N - 1 sizes. Null rows are passed over.
template <class T, int N>
void release(Array<T, N> p, const uint64_t* s) {
  for (int depth = N - 1; depth >= 0; --depth) each(p, s, depth, [](void* q) { std::free(q); });
}

// Allocates an array of N dimensions of the sizes s, or writes the chain of
// lines, releases what it obtained and returns null. A table whose byte size
// does not fit fails as the allocator would, with ENOMEM.
template <class T, int N>
Array<T, N> alloc(const uint64_t* s) {
  if constexpr (N == 1) {
    return alloc1<T>(static_cast<long double>(s[0]));
  } else {
    using P = Array<T, N - 1>;
    P* p = nullptr;
    if (s[0] > PTRDIFF_MAX / sizeof(P))
      errno = ENOMEM;
    else
      p = static_cast<P*>(std::malloc(static_cast<std::size_t>(s[0]) * sizeof(P)));
    if (p == nullptr) return log_errno(lines<T>.allocate[N - 1]), nullptr;
    for (uint64_t i = 0; i < s[0]; ++i) {
      p[i] = alloc<T, N - 1>(s + 1);
      if (p[i] == nullptr) {
        log_errno(lines<T>.allocate[N - 1]);
        uint64_t built[N - 1];
        built[0] = i;
        for (int d = 1; d < N - 1; ++d) built[d] = s[d];
        release<T, N>(p, built);
        return nullptr;
      }
    }
    return p;
  }
}

template <class T, int N>
void dealloc(Array<T, N> p, const uint64_t* s) {
  if (p == nullptr) return log_errno(lines<T>.deallocate[N - 1]);
  release<T, N>(p, s);
}

// ---- listing ----------------------------------------------------------------

template <class T, int N>
void display(Array<T, N> p, const uint64_t* s, const char* name) {
  if (p == nullptr) return log_errno(lines<T>.display[N - 1]);
  list<T, N>("p", p, s, name);
}

// ---- descriptors ------------------------------------------------------------

// A record whose array was not obtained keeps sizes 0, so nothing is ever
// listed or released through its null da.
template <class T, int N>
Desc<T, N>* create(const uint64_t* s) {
  auto* r = static_cast<Desc<T, N>*>(std::malloc(sizeof(Desc<T, N>)));
  if (r == nullptr) return log_errno(lines<T>.create[N - 1]), nullptr;
  r->da = alloc<T, N>(s);
  static constexpr uint64_t kNone[3] = {};
  set_sizes(r, r->da != nullptr ? s : kNone);
  if (r->da == nullptr) log_errno(lines<T>.create[N - 1]);
  return r;
}

template <class T, int N>
void destroy(Desc<T, N>* r) {
  if (r == nullptr) return log_errno(lines<T>.destroy[N - 1]);
  uint64_t s[N];
  get_sizes(r, s);
  dealloc<T, N>(r->da, s);
  std::free(r);
}

template <class T, int N>
void displayda(const Desc<T, N>* r, const char* name) {
  if (r == nullptr) return log_errno(lines<T>.displayda[N - 1]);
  uint64_t s[N];
  get_sizes(r, s);
  list<T, N>("da", r->da, s, name);
}

}  // namespace

// ---- the exported names -----------------------------------------------------

#define BK_EXPORT_(t, T)                                                                         \
  extern "C" T* allocate_1D_##t(long double n) { return alloc1<T>(n); }                          \
  extern "C" T** allocate_2D_##t(uint64_t x, uint64_t y) {                                       \
    const uint64_t s[] = {x, y};                                                                 \
    return alloc<T, 2>(s);                                                                       \
  }                                                                                              \
  extern "C" T*** allocate_3D_##t(uint64_t x, uint64_t y, uint64_t z) {                          \
    const uint64_t s[] = {x, y, z};                                                              \
    return alloc<T, 3>(s);                                                                       \
  }                                                                                              \
  extern "C" void deallocate_1D_##t(T* p) { dealloc<T, 1>(p, nullptr); }                         \
  extern "C" void deallocate_2D_##t(T** p, uint64_t x) { dealloc<T, 2>(p, &x); }                 \
  extern "C" void deallocate_3D_##t(T*** p, uint64_t x, uint64_t y) {                            \
    const uint64_t s[] = {x, y};                                                                 \
    dealloc<T, 3>(p, s);                                                                         \
  }                                                                                              \
  extern "C" void display_1D_##t(const T* p, uint64_t x, const char* name) {                     \
    display<T, 1>(const_cast<T*>(p), &x, name);                                                  \
  }                                                                                              \
  extern "C" void display_2D_##t(T** p, uint64_t x, uint64_t y, const char* name) {              \
    const uint64_t s[] = {x, y};                                                                 \
    display<T, 2>(p, s, name);                                                                   \
  }                                                                                              \
  extern "C" void display_3D_##t(T*** p, uint64_t x, uint64_t y, uint64_t z, const char* name) { \
    const uint64_t s[] = {x, y, z};                                                              \
    display<T, 3>(p, s, name);                                                                   \
  }                                                                                              \
  extern "C" t_1D##t* create_1D_##t(uint64_t x) { return create<T, 1>(&x); }                     \
  extern "C" t_2D##t* create_2D_##t(uint64_t x, uint64_t y) {                                    \
    const uint64_t s[] = {x, y};                                                                 \
    return create<T, 2>(s);                                                                      \
  }                                                                                              \
  extern "C" t_3D##t* create_3D_##t(uint64_t x, uint64_t y, uint64_t z) {                        \
    const uint64_t s[] = {x, y, z};                                                              \
    return create<T, 3>(s);                                                                      \
  }                                                                                              \
  extern "C" void destroy_1D_##t(t_1D##t* s) { destroy<T, 1>(s); }                               \
  extern "C" void destroy_2D_##t(t_2D##t* s) { destroy<T, 2>(s); }                               \
  extern "C" void destroy_3D_##t(t_3D##t* s) { destroy<T, 3>(s); }                               \
  extern "C" void displayda_1D_##t(const t_1D##t* s, const char* name) {                         \
    displayda<T, 1>(s, name);                                                                    \
  }                                                                                              \
  extern "C" void displayda_2D_##t(const t_2D##t* s, const char* name) {                         \
    displayda<T, 2>(s, name);                                                                    \
  }                                                                                              \
  extern "C" void displayda_3D_##t(const t_3D##t* s, const char* name) { displayda<T, 3>(s, name); }
BASEKIT_PTROP_TYPES(BK_EXPORT_)
#undef BK_EXPORT_
