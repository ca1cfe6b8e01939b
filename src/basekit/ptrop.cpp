#include "basekit/ptrop.h"

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "basekit/internal/diag.h"

namespace {

using basekit::internal::log_errno;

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

// The array of N dimensions: T* for 1, a table of those for each one more.
template <class T, int N>
struct ArrayOf {
  using type = typename ArrayOf<T, N - 1>::type*;
};
template <class T>
struct ArrayOf<T, 1> {
  using type = T*;
};
template <class T, int N>
using Array = typename ArrayOf<T, N>::type;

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

// How a count n is taken, read from the bits of the x87 80-bit format (sign,
// 15-bit exponent, 64-bit significand with an explicit top bit) instead of
// with x87 comparisons and a conversion, whose two control-word switches
// cost 3-6 ns of a 20-55 ns allocation of 1000 elements. The answers are
// those of the comparisons: kRefused when !(n >= 0) (below zero, NaN, an
// encoding that the x87 rejects) or when n <= max is not whole; kTooLarge
// when n > max (+infinity too); otherwise kWhole with the count (0 for zero
// of either sign).
// The two fields of an x87 80-bit value: the 64-bit significand, with its
// explicit top bit, and the word of the sign and the 15-bit exponent.
struct X87Bits {
  uint64_t m;
  uint16_t se;
};

[[gnu::always_inline]] inline X87Bits x87_bits(long double v) {
  static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "x87 extended format");
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  X87Bits b;
  std::memcpy(&b.m, raw, sizeof b.m);
  std::memcpy(&b.se, raw + sizeof b.m, sizeof b.se);
  return b;
}

enum class Count { kWhole, kRefused, kTooLarge };

[[gnu::always_inline]] inline Count read_count(long double n, uint64_t max, uint64_t* count) {
  const auto [m, se] = x87_bits(n);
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

// Longest text of one element written in the output block: 20 for a 64-bit
// integer, 317 for %f of -DBL_MAX. Long doubles beyond that are written in
// pieces (see put_huge).
template <class T>
constexpr std::size_t kElemMax = 20;
template <>
constexpr std::size_t kElemMax<char> = 1;
template <>
constexpr std::size_t kElemMax<float> = 320;
template <>
constexpr std::size_t kElemMax<double> = 320;
template <>
constexpr std::size_t kElemMax<long double> = 320;

// "da" + three "[index]" + "=" + element + "\n", with room to spare.
template <class T>
constexpr std::size_t kLineMax = kElemMax<T> + 80;

// Output gathered in a block and written to stdout with fwrite whenever it
// fills. The block starts on the stack, small; the first time it fills, it
// is moved once into a 64 KiB block from malloc, which makes a long listing
// cost far fewer writes. When malloc fails, the listing goes on in the small
// block: the same bytes, errno kept, no log line.
class Out {
 public:
  Out() = default;
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() {
    flush();
    if (buf_ != small_) std::free(buf_);
  }

  // Room for k <= kSmall bytes at the returned place; commit() their end.
  char* reserve(std::size_t k) {
    if (size_ - n_ < k) make_room();
    return buf_ + n_;
  }
  void commit(char* end) { n_ = static_cast<std::size_t>(end - buf_); }
  // Bytes left in the block from o, a place that reserve() gave.
  std::size_t room(const char* o) const { return static_cast<std::size_t>(buf_ + size_ - o); }

  void put(const char* s, std::size_t k) {
    if (size_ - n_ < k) {
      make_room();
      if (size_ - n_ < k) {
        flush();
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
  static constexpr std::size_t kSmall = 4096;
  static constexpr std::size_t kLarge = 65536;

  // The small block has filled for the first time: move to the large one, or
  // write the small one out when it cannot be had (or the large one is full).
  void make_room() {
    if (buf_ == small_ && !tried_) {
      tried_ = true;
      const basekit::internal::errno_saver keep;
      if (char* b = static_cast<char*>(std::malloc(kLarge))) {
        std::memcpy(b, buf_, n_);
        buf_ = b;
        size_ = kLarge;
        return;
      }
    }
    flush();
  }

  char small_[kSmall];
  char* buf_ = small_;
  std::size_t size_ = kSmall;
  std::size_t n_ = 0;
  bool tried_ = false;
};

template <class I>
char* put_int(char* o, I v) {
  return std::to_chars(o, o + 24, v).ptr;
}

// %f. to_chars in fixed form with precision 6 writes printf's bytes for every
// double in the to-nearest rounding mode: exact digits rounded half to even,
// "-0.000000", "nan", "-nan", "inf", "-inf".
char* put_fixed(char* o, double v) {
  return std::to_chars(o, o + kElemMax<double>, v, std::chars_format::fixed, 6).ptr;
}

// %Lf in the to-nearest mode of a long double whose magnitude is below 2^128,
// from its 64-bit significand m and exponent: the whole part and the six
// decimals in 128-bit arithmetic, the seventh decimal on rounded half to
// even, as printf does. Null for a value outside that range.
char* put_wide(char* o, long double v) {
  const auto [m, se] = x87_bits(v);
  const int e = (se & 0x7fff) - 16383 - 63;  // v = +-m * 2^e
  if (e >= 64 || (se & 0x7fff) == 0x7fff || ((m >> 63) == 0 && (se & 0x7fff) != 0)) return nullptr;
  __extension__ typedef unsigned __int128 U;
  U whole = 0;
  uint64_t frac = 0;  // the six decimals
  if (e >= 0) {
    whole = static_cast<U>(m) << e;
  } else if (e > -128) {
    // v = whole + f / 2^-e with f < 2^-e; then f * 10^6 / 2^-e, rounded.
    const int s = -e;
    const U f = s >= 64 ? static_cast<U>(m) : static_cast<U>(m & ((uint64_t{1} << s) - 1));
    whole = s >= 64 ? 0 : m >> s;
    // f < 2^64 and 10^6 < 2^20: the product fits in 84 bits.
    const U scaled = f * 1000000u;
    U q = scaled >> s;
    const U r = scaled - (q << s);
    const U half = static_cast<U>(1) << (s - 1);
    if (r > half || (r == half && (q & 1) != 0)) ++q;
    if (q == 1000000u) {
      q = 0;
      ++whole;
    }
    frac = static_cast<uint64_t>(q);
  }  // else below 2^-64 (zero, subnormals): 0.000000 with its sign
  if (se & 0x8000) *o++ = '-';
  char digits[40];
  char* d = digits + sizeof digits;
  do {
    *--d = static_cast<char>('0' + static_cast<unsigned>(whole % 10));
    whole /= 10;
  } while (whole != 0);
  const std::size_t k = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(o, d, k);
  o += k;
  *o++ = '.';
  for (int i = 5; i >= 0; --i) {
    o[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return o + 6;
}

// %Lf of a finite long double of magnitude 2^128 or more, in any rounding
// mode, written through out: a whole number m * 2^e (64 <= e <= 16320), so
// its decimals are ".000000". Its digits, up to 4933, come from base-10^9
// limbs (2.2 KiB here) multiplied by 2^29 at a time. False, having written
// nothing, for any other value.
[[gnu::noinline]] bool put_huge(Out& out, long double v) {
  auto [m, se] = x87_bits(v);
  int e = (se & 0x7fff) - 16383 - 63;
  if (e < 64 || (se & 0x7fff) == 0x7fff || (m >> 63) == 0) return false;
  constexpr uint32_t kBase = 1000000000;
  // 2^16384 < 10^(9 * 549). A limb may pass kBase before the last pass: it
  // stays below 2^32, as a limb < 2^32 shifted by 29 bits gives at most
  // kBase - 1 + (2^61 / kBase) < 3.4e9 for the next.
  uint32_t limb[550];
  int n = 0;
  for (; m != 0; m /= kBase) limb[n++] = static_cast<uint32_t>(m % kBase);
  for (; e > 0; e -= 29) {
    const int k = e < 29 ? e : 29;
    uint64_t q = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t t = uint64_t{limb[i]} << k;
      const uint64_t nq = t / kBase;
      limb[i] = static_cast<uint32_t>(t - nq * kBase + q);
      q = nq;
    }
    if (q != 0) limb[n++] = static_cast<uint32_t>(q);
  }
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t t = limb[i] + carry;
    limb[i] = static_cast<uint32_t>(t % kBase);
    carry = t / kBase;
  }
  for (; carry != 0; carry /= kBase) limb[n++] = static_cast<uint32_t>(carry % kBase);
  char* o = out.reserve(16);
  if (se & 0x8000) *o++ = '-';
  out.commit(put_int(o, limb[n - 1]));
  for (int i = n - 2; i >= 0; --i) {
    o = out.reserve(16);
    for (int d = 8; d >= 0; --d, limb[i] /= 10) o[d] = static_cast<char>('0' + limb[i] % 10);
    out.commit(o + 9);
  }
  out.put(".000000\n", 8);
  return true;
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
// it takes the double path; the rest below 2^128 the wide one. Null for what
// is left: put_huge takes the finite values beyond 2^128, and snprintf NaNs,
// infinities and the encodings that the x87 rejects.
char* put(char* o, long double v) {
  if (std::fabs(v) <= DBL_MAX) {
    const double d = static_cast<double>(v);
    if (static_cast<long double>(d) == v) return put_fixed(o, d);
  }
  return put_wide(o, v);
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
  char text[48];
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

// One line per element of a row: prefix, k, "]=", element, newline. In a
// rounding mode other than to-nearest (nearest false) floating elements are
// formatted by snprintf, except the whole long doubles of put_huge; a text
// that snprintf cannot fit in the block (an encoding that the x87 rejects)
// is printed by printf straight after the block's bytes.
template <class T>
void put_row(Out& out, const Prefix& pre, const T* row, uint64_t n, bool nearest) {
  // The start of the line, prefix and index, is kept as text: the index is
  // counted up in place rather than converted for every line. It is copied
  // whole (at most 47 + 20 bytes are meant), a fixed-size copy.
  char head[72];
  static_assert(sizeof head <= kLineMax<char>, "a line's room holds the copy");
  std::memcpy(head, pre.text, pre.n);
  std::size_t len = pre.n;
  head[len++] = '0';
  for (uint64_t k = 0; k < n; ++k) {
    char* o = out.reserve(kLineMax<T>);
    std::memcpy(o, head, sizeof head);
    o += len;
    for (std::size_t i = len;; --i) {
      if (i == pre.n) {  // 9...9 became 0...0
        head[pre.n] = '1';
        head[len++] = '0';
        break;
      }
      if (head[i - 1] != '9') {
        ++head[i - 1];
        break;
      }
      head[i - 1] = '0';
    }
    o[0] = ']';
    o[1] = '=';
    o += 2;
    if constexpr (std::is_floating_point_v<T>) {
      char* e = nearest ? put(o, row[k]) : nullptr;
      if constexpr (std::is_same_v<T, long double>) {
        if (e == nullptr) {  // a whole number: the same digits in every mode
          out.commit(o);
          if (put_huge(out, row[k])) continue;
        }
      }
      if (e == nullptr) {
        const char* fmt = std::is_same_v<T, long double> ? "%Lf\n" : "%f\n";
        const std::size_t room = out.room(o);
        const int w = std::snprintf(o, room, fmt, row[k]);
        if (w >= 0 && static_cast<std::size_t>(w) < room) {
          out.commit(o + w);
        } else {
          out.commit(o);
          out.flush();
          std::printf(fmt, row[k]);
        }
        continue;
      }
      o = e;
    } else {
      o = put(o, row[k]);
    }
    *o++ = '\n';
    out.commit(o);
  }
}

// Lists an array of N dimensions under its header, last index fastest; s
// holds its N sizes. Any size 0 leaves the header alone.
template <class T, int N>
void rows(Out& out, const Prefix& pre, Array<T, N> p, const uint64_t* s, bool nearest) {
  if constexpr (N == 1) {
    put_row(out, pre, p, s[0], nearest);
  } else {
    for (uint64_t i = 0; i < s[0]; ++i) {
      Prefix q = pre;
      q.add(i);
      rows<T, N - 1>(out, q, p[i], s + 1, nearest);
    }
  }
}

template <class T, int N>
void list(const char* tag, Array<T, N> p, const uint64_t* s, const char* name) {
  Out out;
  header(out, name);
  if (p == nullptr) return;
  for (int d = 0; d < N; ++d)
    if (s[d] == 0) return;
  rows<T, N>(out, Prefix(tag), p, s, !std::is_floating_point_v<T> || fegetround() == FE_TONEAREST);
}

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
