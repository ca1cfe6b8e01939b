#include "basekit/ptrop.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/diag.h"

namespace {

using basekit::log_errno;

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

#define BK_TYPE_(t, T)                                                                   \
  template <>                                                                            \
  struct Type<T> {                                                                       \
    using D1 = t_1D##t;                                                                  \
    using D2 = t_2D##t;                                                                  \
    using D3 = t_3D##t;                                                                  \
    static constexpr Lines lines = {                                                     \
        BK_LINES_("allocate", "allocate", t),  BK_LINES_("deallocate", "deallocate", t), \
        BK_LINES_("display_da", "display", t), BK_LINES_("create_da", "create", t),      \
        BK_LINES_("destroy_da", "destroy", t), BK_LINES_("display_da", "displayda", t),  \
    };                                                                                   \
  };
BASEKIT_PTROP_TYPES(BK_TYPE_)
#undef BK_TYPE_
#undef BK_LINES_

template <class T>
constexpr const Lines& lines = Type<T>::lines;

// ---- allocation and release -------------------------------------------------

// How a count n is taken, read from the bits of the x87 80-bit format (sign,
// 15-bit exponent, 64-bit significand with an explicit top bit) instead of
// with x87 comparisons and trunc, whose rounding-mode switches cost more than
// the allocation of a small block. The answers are those of the comparisons:
// kRefused when !(n >= 0) (below zero, NaN, an encoding that the x87 rejects)
// or when n <= max is not whole; kTooLarge when n > max (+infinity too);
// otherwise kWhole with the count (0 for zero of either sign).
enum class Count { kWhole, kRefused, kTooLarge };

[[gnu::always_inline]] inline Count read_count(long double n, uint64_t max, uint64_t* count) {
  static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "x87 extended format");
  unsigned char raw[sizeof n];
  std::memcpy(raw, &n, sizeof n);
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, raw, sizeof m);
  std::memcpy(&se, raw + sizeof m, sizeof se);
  if ((se & 0x7fff) == 0 && m == 0) {
    *count = 0;
    return Count::kWhole;
  }
  if (se & 0x8000) return Count::kRefused;
  if (se == 0x7fff) return m == 1ull << 63 ? Count::kTooLarge : Count::kRefused;
  // Subnormals are below 1; a clear top bit elsewhere is an invalid encoding.
  if ((m >> 63) == 0) return Count::kRefused;
  const int e = static_cast<int>(se) - 16383;
  if (e < 0) return Count::kRefused;
  if (e > 62) return Count::kTooLarge;  // max < 2^63
  const uint64_t whole = m >> (63 - e);
  const bool fraction = (m << (e + 1)) != 0;
  if (whole > max || (whole == max && fraction)) return Count::kTooLarge;
  if (fraction) return Count::kRefused;
  *count = whole;
  return Count::kWhole;
}

template <class T>
T* alloc1(long double n) {
  // A count that is not a whole number >= 0 is refused as it stands; one
  // whose byte size passes PTRDIFF_MAX (+infinity too) fails as the allocator
  // would fail it, with ENOMEM.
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

// A table of x pointers, or null (also when its byte size does not fit).
template <class P>
P* table(uint64_t x) {
  if (x > PTRDIFF_MAX / sizeof(P)) {
    errno = ENOMEM;
    return nullptr;
  }
  return static_cast<P*>(std::malloc(static_cast<std::size_t>(x) * sizeof(P)));
}

template <class T>
void free2(T** p, uint64_t x) {
  for (uint64_t i = 0; i < x; ++i) std::free(p[i]);
  std::free(p);
}

template <class T>
void free3(T*** p, uint64_t x, uint64_t y) {
  for (uint64_t i = 0; i < x; ++i)
    for (uint64_t j = 0; j < y; ++j) std::free(p[i][j]);
  for (uint64_t i = 0; i < x; ++i) std::free(p[i]);
  std::free(p);
}

template <class T>
T** alloc2(uint64_t x, uint64_t y) {
  T** p = table<T*>(x);
  if (p == nullptr) {
    log_errno(lines<T>.allocate[1]);
    return nullptr;
  }
  for (uint64_t i = 0; i < x; ++i) {
    p[i] = alloc1<T>(static_cast<long double>(y));
    if (p[i] == nullptr) {
      log_errno(lines<T>.allocate[1]);
      free2(p, i);
      return nullptr;
    }
  }
  return p;
}

template <class T>
T*** alloc3(uint64_t x, uint64_t y, uint64_t z) {
  T*** p = table<T**>(x);
  if (p == nullptr) {
    log_errno(lines<T>.allocate[2]);
    return nullptr;
  }
  for (uint64_t i = 0; i < x; ++i) {
    p[i] = alloc2<T>(y, z);
    if (p[i] == nullptr) {
      log_errno(lines<T>.allocate[2]);
      free3(p, i, y);
      return nullptr;
    }
  }
  return p;
}

template <class T>
void dealloc1(T* p) {
  if (p == nullptr) return log_errno(lines<T>.deallocate[0]);
  std::free(p);
}

template <class T>
void dealloc2(T** p, uint64_t x) {
  if (p == nullptr) return log_errno(lines<T>.deallocate[1]);
  free2(p, x);
}

template <class T>
void dealloc3(T*** p, uint64_t x, uint64_t y) {
  if (p == nullptr) return log_errno(lines<T>.deallocate[2]);
  free3(p, x, y);
}

// ---- listing ----------------------------------------------------------------

// Longest text of one element: 20 for a 64-bit integer, 317 for %f of
// -DBL_MAX, 4941 for %Lf of -LDBL_MAX.
template <class T>
constexpr std::size_t kElemMax = 20;
template <>
constexpr std::size_t kElemMax<char> = 1;
template <>
constexpr std::size_t kElemMax<float> = 320;
template <>
constexpr std::size_t kElemMax<double> = 320;
template <>
constexpr std::size_t kElemMax<long double> = 4960;

// "da" + three "[index]" + "=" + element + "\n", with room to spare.
template <class T>
constexpr std::size_t kLineMax = kElemMax<T> + 80;

// Output gathered in a block and written to stdout with fwrite.
class Out {
 public:
  Out() = default;
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() { flush(); }

  // Room for k bytes at the returned place; commit() their end.
  char* reserve(std::size_t k) {
    if (kSize - n_ < k) flush();
    return buf_ + n_;
  }
  void commit(char* end) { n_ = static_cast<std::size_t>(end - buf_); }

  void put(const char* s, std::size_t k) {
    if (kSize - n_ < k) {
      flush();
      if (k > kSize) {
        std::fwrite(s, 1, k, stdout);
        return;
      }
    }
    std::memcpy(buf_ + n_, s, k);
    n_ += k;
  }

  void flush() {
    if (n_ != 0) std::fwrite(buf_, 1, n_, stdout);
    n_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  char buf_[kSize];
  std::size_t n_ = 0;
};

template <class I>
char* put_int(char* o, I v) {
  return std::to_chars(o, o + 24, v).ptr;
}

// %f. to_chars in fixed form with precision 6 writes printf's bytes for every
// double: exact digits rounded half to even, "-0.000000", "nan", "-nan",
// "inf", "-inf".
char* put_fixed(char* o, double v) {
  return std::to_chars(o, o + kElemMax<double>, v, std::chars_format::fixed, 6).ptr;
}

char* put(char* o, char v) {
  *o = v;
  return o + 1;
}
char* put(char* o, unsigned char v) { return put_int(o, int{v}); }
char* put(char* o, short v) { return put_int(o, int{v}); }
char* put(char* o, unsigned short v) { return put_int(o, int{v}); }
char* put(char* o, int v) { return put_int(o, v); }
char* put(char* o, unsigned v) { return put_int(o, v); }
char* put(char* o, long v) { return put_int(o, v); }
char* put(char* o, unsigned long v) { return put_int(o, v); }
char* put(char* o, long long v) { return put_int(o, v); }
char* put(char* o, unsigned long long v) { return put_int(o, v); }
char* put(char* o, float v) { return put_fixed(o, v); }
char* put(char* o, double v) { return put_fixed(o, v); }

// %Lf. A value that a double holds exactly has the same decimal expansion, so
// it takes the double path; the rest (beyond double's range or precision,
// NaNs, infinities) goes to snprintf.
char* put(char* o, long double v) {
  if (std::fabs(v) <= DBL_MAX) {
    const double d = static_cast<double>(v);
    if (static_cast<long double>(d) == v) return put_fixed(o, d);
  }
  return o + std::snprintf(o, kElemMax<long double>, "%Lf", v);
}

void header(Out& out, const char* name) {
  static const char kRule[] = "-----------------";
  out.put(kRule, sizeof kRule - 1);
  out.put(name, std::strlen(name));
  out.put(kRule, sizeof kRule - 1);
  out.put("\n", 1);
}

// Index prefix of a row: tag "[" i "][" j "][" ... up to the last index.
struct Prefix {
  char text[80];
  std::size_t n;

  explicit Prefix(const char* tag) : n(std::strlen(tag)) {
    std::memcpy(text, tag, n);
    text[n++] = '[';
  }
  void add(uint64_t i) {
    n = static_cast<std::size_t>(put_int(text + n, i) - text);
    text[n++] = ']';
    text[n++] = '[';
  }
};

// One line per element of a row: prefix, k, "]=", element, newline.
template <class T>
void put_row(Out& out, const Prefix& pre, const T* row, uint64_t n) {
  for (uint64_t k = 0; k < n; ++k) {
    char* o = out.reserve(kLineMax<T>);
    std::memcpy(o, pre.text, pre.n);
    o = put_int(o + pre.n, k);
    o[0] = ']';
    o[1] = '=';
    o = put(o + 2, row[k]);
    *o++ = '\n';
    out.commit(o);
  }
}

template <class T>
void list1(const char* tag, const T* p, uint64_t x, const char* name) {
  Out out;
  header(out, name);
  if (p != nullptr) put_row(out, Prefix(tag), p, x);
}

template <class T>
void list2(const char* tag, T* const* p, uint64_t x, uint64_t y, const char* name) {
  Out out;
  header(out, name);
  if (p == nullptr || y == 0) return;
  for (uint64_t i = 0; i < x; ++i) {
    Prefix pre(tag);
    pre.add(i);
    put_row(out, pre, p[i], y);
  }
}

template <class T>
void list3(const char* tag, T** const* p, uint64_t x, uint64_t y, uint64_t z, const char* name) {
  Out out;
  header(out, name);
  if (p == nullptr || z == 0) return;
  for (uint64_t i = 0; i < x; ++i) {
    for (uint64_t j = 0; j < y; ++j) {
      Prefix pre(tag);
      pre.add(i);
      pre.add(j);
      put_row(out, pre, p[i][j], z);
    }
  }
}

template <class T>
void display1(const T* p, uint64_t x, const char* name) {
  if (p == nullptr) return log_errno(lines<T>.display[0]);
  list1("p", p, x, name);
}

template <class T>
void display2(T* const* p, uint64_t x, uint64_t y, const char* name) {
  if (p == nullptr) return log_errno(lines<T>.display[1]);
  list2("p", p, x, y, name);
}

template <class T>
void display3(T** const* p, uint64_t x, uint64_t y, uint64_t z, const char* name) {
  if (p == nullptr) return log_errno(lines<T>.display[2]);
  list3("p", p, x, y, z, name);
}

// ---- descriptors ------------------------------------------------------------

// A record whose array was not obtained keeps sizes 0, so nothing is ever
// listed or released through its null da.
template <class T>
typename Type<T>::D1* create1(uint64_t x) {
  auto* s = static_cast<typename Type<T>::D1*>(std::malloc(sizeof(typename Type<T>::D1)));
  if (s == nullptr) {
    log_errno(lines<T>.create[0]);
    return nullptr;
  }
  s->da = alloc1<T>(static_cast<long double>(x));
  s->x = s->da != nullptr ? x : 0;
  if (s->da == nullptr) log_errno(lines<T>.create[0]);
  return s;
}

template <class T>
typename Type<T>::D2* create2(uint64_t x, uint64_t y) {
  auto* s = static_cast<typename Type<T>::D2*>(std::malloc(sizeof(typename Type<T>::D2)));
  if (s == nullptr) {
    log_errno(lines<T>.create[1]);
    return nullptr;
  }
  s->da = alloc2<T>(x, y);
  const bool ok = s->da != nullptr;
  s->x = ok ? x : 0;
  s->y = ok ? y : 0;
  if (!ok) log_errno(lines<T>.create[1]);
  return s;
}

template <class T>
typename Type<T>::D3* create3(uint64_t x, uint64_t y, uint64_t z) {
  auto* s = static_cast<typename Type<T>::D3*>(std::malloc(sizeof(typename Type<T>::D3)));
  if (s == nullptr) {
    log_errno(lines<T>.create[2]);
    return nullptr;
  }
  s->da = alloc3<T>(x, y, z);
  const bool ok = s->da != nullptr;
  s->x = ok ? x : 0;
  s->y = ok ? y : 0;
  s->z = ok ? z : 0;
  if (!ok) log_errno(lines<T>.create[2]);
  return s;
}

template <class T>
void destroy1(typename Type<T>::D1* s) {
  if (s == nullptr) return log_errno(lines<T>.destroy[0]);
  dealloc1<T>(s->da);
  std::free(s);
}

template <class T>
void destroy2(typename Type<T>::D2* s) {
  if (s == nullptr) return log_errno(lines<T>.destroy[1]);
  dealloc2<T>(s->da, s->x);
  std::free(s);
}

template <class T>
void destroy3(typename Type<T>::D3* s) {
  if (s == nullptr) return log_errno(lines<T>.destroy[2]);
  dealloc3<T>(s->da, s->x, s->y);
  std::free(s);
}

template <class T>
void displayda1(const typename Type<T>::D1* s, const char* name) {
  if (s == nullptr) return log_errno(lines<T>.displayda[0]);
  list1<T>("da", s->da, s->x, name);
}

template <class T>
void displayda2(const typename Type<T>::D2* s, const char* name) {
  if (s == nullptr) return log_errno(lines<T>.displayda[1]);
  list2<T>("da", s->da, s->x, s->y, name);
}

template <class T>
void displayda3(const typename Type<T>::D3* s, const char* name) {
  if (s == nullptr) return log_errno(lines<T>.displayda[2]);
  list3<T>("da", s->da, s->x, s->y, s->z, name);
}

}  // namespace

// ---- the exported names -----------------------------------------------------

#define BK_EXPORT_(t, T)                                                                           \
  extern "C" T* allocate_1D_##t(long double n) { return alloc1<T>(n); }                            \
  extern "C" T** allocate_2D_##t(uint64_t x, uint64_t y) { return alloc2<T>(x, y); }               \
  extern "C" T*** allocate_3D_##t(uint64_t x, uint64_t y, uint64_t z) {                            \
    return alloc3<T>(x, y, z);                                                                     \
  }                                                                                                \
  extern "C" void deallocate_1D_##t(T* p) { dealloc1<T>(p); }                                      \
  extern "C" void deallocate_2D_##t(T** p, uint64_t x) { dealloc2<T>(p, x); }                      \
  extern "C" void deallocate_3D_##t(T*** p, uint64_t x, uint64_t y) { dealloc3<T>(p, x, y); }      \
  extern "C" void display_1D_##t(const T* p, uint64_t x, const char* name) {                       \
    display1<T>(p, x, name);                                                                       \
  }                                                                                                \
  extern "C" void display_2D_##t(T** p, uint64_t x, uint64_t y, const char* name) {                \
    display2<T>(p, x, y, name);                                                                    \
  }                                                                                                \
  extern "C" void display_3D_##t(T*** p, uint64_t x, uint64_t y, uint64_t z, const char* name) {   \
    display3<T>(p, x, y, z, name);                                                                 \
  }                                                                                                \
  extern "C" t_1D##t* create_1D_##t(uint64_t x) { return create1<T>(x); }                          \
  extern "C" t_2D##t* create_2D_##t(uint64_t x, uint64_t y) { return create2<T>(x, y); }           \
  extern "C" t_3D##t* create_3D_##t(uint64_t x, uint64_t y, uint64_t z) {                          \
    return create3<T>(x, y, z);                                                                    \
  }                                                                                                \
  extern "C" void destroy_1D_##t(t_1D##t* s) { destroy1<T>(s); }                                   \
  extern "C" void destroy_2D_##t(t_2D##t* s) { destroy2<T>(s); }                                   \
  extern "C" void destroy_3D_##t(t_3D##t* s) { destroy3<T>(s); }                                   \
  extern "C" void displayda_1D_##t(const t_1D##t* s, const char* name) { displayda1<T>(s, name); } \
  extern "C" void displayda_2D_##t(const t_2D##t* s, const char* name) { displayda2<T>(s, name); } \
  extern "C" void displayda_3D_##t(const t_3D##t* s, const char* name) { displayda3<T>(s, name); }
BASEKIT_PTROP_TYPES(BK_EXPORT_)
#undef BK_EXPORT_
