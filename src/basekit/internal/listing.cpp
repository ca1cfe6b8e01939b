#include "basekit/internal/listing.h"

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
#include "basekit/internal/long_double.h"
#include "basekit/ptrop.h"

namespace basekit::internal {
namespace {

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
// block: the same bytes, no log line. errno is as it was when the object
// goes, whatever malloc and the writes (refused by a full disk, a closed
// pipe) left in it.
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
      if (char* b = static_cast<char*>(std::malloc(kLarge))) {
        std::memcpy(b, buf_, n_);
        buf_ = b;
        size_ = kLarge;
        return;
      }
    }
    flush();
  }

  const errno_saver keep_;  // first in, last out: after the final flush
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

// The text of an infinity or a NaN as printf writes it, with its sign.
char* put_special(char* o, const LongDouble& p) {
  if (p.negative) *o++ = '-';
  std::memcpy(o, p.kind == LongDouble::kNan ? "nan" : "inf", 3);
  return o + 3;
}

// %Lf of the finite value p whose magnitude is below 2^128, rounded as
// printf rounds in `mode`: the whole part and the six decimals in 128-bit
// arithmetic, the rest deciding the last decimal (half to even to nearest;
// away from zero when inexact upward for positive values and downward for
// negative ones; never toward zero). Null for a larger value.
char* put_wide(char* o, const LongDouble& p, int mode) {
  const int e = p.e;  // |v| = m * 2^e
  if (e > 0 && (e >= 128 || (p.m >> (128 - e)) != 0)) return nullptr;
  uint128 whole = p.m;
  uint64_t frac = 0;  // the six decimals
  if (e > 0) {
    whole = p.m << e;
  } else if (e < 0) {
    // |v| = whole + f / 2^s with f < 2^s; the decimals are f * 10^6 / 2^s,
    // that is f * 15625 / 2^(s - 6), where f * 15625 < 2^127.
    const int s = -e;
    const uint128 f = s >= 128 ? p.m : p.m & ((uint128{1} << s) - 1);
    whole = s >= 128 ? 0 : p.m >> s;
    uint128 q = 0;
    bool up = false;
    if (s <= 6) {
      q = (f * 1000000u) >> s;  // exact
    } else {
      const uint128 scaled = f * 15625u;
      const int t = s - 6;
      q = t >= 128 ? 0 : scaled >> t;
      const uint128 r = t >= 128 ? scaled : scaled - (q << t);
      if (mode == FE_TONEAREST) {
        // Below 2^127 <= half for t >= 128.
        if (t < 128) {
          const uint128 half = uint128{1} << (t - 1);
          up = r > half || (r == half && (q & 1) != 0);
        }
      } else if (mode == (p.negative ? FE_DOWNWARD : FE_UPWARD)) {
        up = r != 0;
      }
    }
    if (up && ++q == 1000000u) {
      q = 0;
      ++whole;
    }
    frac = static_cast<uint64_t>(q);
  }
  if (p.negative) *o++ = '-';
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

// %Lf of the finite value p of magnitude 2^128 or more, with its newline,
// written through out: a whole number m * 2^e (e > 0), the same in every
// rounding mode, its decimals ".000000". Its digits, up to 4933, come from
// base-10^9 limbs (2.2 KiB here) multiplied by 2^29 at a time.
[[gnu::noinline]] void put_huge(Out& out, const LongDouble& p) {
  uint128 m = p.m;
  int e = p.e;
  constexpr uint32_t kBase = 1000000000;
  // 2^LDBL_MAX_EXP < 10^(9 * (kLimbs - 1)). A limb may pass kBase before the
  // last pass: it stays below 2^32, as a limb < 2^32 shifted by 29 bits
  // gives at most kBase - 1 + (2^61 / kBase) < 3.4e9 for the next.
  constexpr int kLimbs = LDBL_MAX_EXP * 30103 / 900000 + 2;
  uint32_t limb[kLimbs];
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
  if (p.negative) *o++ = '-';
  out.commit(put_int(o, limb[n - 1]));
  for (int i = n - 2; i >= 0; --i) {
    o = out.reserve(16);
    for (int d = 8; d >= 0; --d, limb[i] /= 10) o[d] = static_cast<char>('0' + limb[i] % 10);
    out.commit(o + 9);
  }
  out.put(".000000\n", 8);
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

// %Lf in the to-nearest mode. A value that a double holds exactly has the
// same decimal expansion, so it takes the double path; the other finite
// ones below 2^128 the wide one. Null for what is left (put_slow's).
char* put(char* o, long double v) {
  if (std::fabs(v) <= DBL_MAX) {
    const double d = static_cast<double>(v);
    if (static_cast<long double>(d) == v) return put_fixed(o, d);
  }
  const LongDouble p = parts(v);
  return p.kind == LongDouble::kFinite ? put_wide(o, p, FE_TONEAREST) : nullptr;
}

// The line of a floating element v that put() did not write (any element in
// a rounding mode other than to-nearest), at o, the place that out reserved
// for it after "]=". Floats and doubles are taken as long doubles, exactly.
// Long double NaNs and infinities, and the encodings that the x87 rejects,
// are left to snprintf, as printf prints them where the x87 is emulated
// (valgrind) too; a text that it cannot fit in the block is printed by
// printf straight after the block's bytes.
template <class T>
[[gnu::noinline]] void put_slow(Out& out, char* o, T v, int mode) {
  const LongDouble p = parts(v);
  char* end = nullptr;
  if (p.kind == LongDouble::kFinite) {
    end = put_wide(o, p, mode);
    if (end == nullptr) {
      out.commit(o);
      return put_huge(out, p);
    }
  } else if (!std::is_same_v<T, long double> && p.kind != LongDouble::kInvalid) {
    end = put_special(o, p);
  } else {
    const std::size_t room = out.room(o);
    const int w = std::snprintf(o, room, "%Lf\n", static_cast<long double>(v));
    if (w >= 0 && static_cast<std::size_t>(w) < room) return out.commit(o + w);
    out.commit(o);
    out.flush();
    std::printf("%Lf\n", static_cast<long double>(v));
    return;
  }
  *end++ = '\n';
  out.commit(end);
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

// The start of a row's lines, prefix and last index, kept as text: the
// index is counted up in place rather than converted for every line.
class Head {
 public:
  explicit Head(const Prefix& pre) : pre_(pre.n), len_(pre.n) {
    std::memcpy(text_, pre.text, pre.n);
    text_[len_++] = '0';
  }

  // Writes the text at o, which has room for a whole line, and returns its
  // end. It is copied whole (at most 47 + 20 bytes are meant), a fixed-size
  // copy.
  char* write(char* o) const {
    std::memcpy(o, text_, sizeof text_);
    return o + len_;
  }

  // Moves on to the next index.
  void next() {
    for (std::size_t i = len_;; --i) {
      if (i == pre_) {  // 9...9 became 0...0
        text_[pre_] = '1';
        text_[len_++] = '0';
        return;
      }
      if (text_[i - 1] != '9') {
        ++text_[i - 1];
        return;
      }
      text_[i - 1] = '0';
    }
  }

  static constexpr std::size_t kSize = 72;

 private:
  char text_[kSize];
  std::size_t pre_;
  std::size_t len_;
};

static_assert(Head::kSize <= kLineMax<char>, "a line's room holds the copy");

// One line per element of a row: prefix, k, "]=", element, newline. In a
// rounding mode other than to-nearest floating elements take put_slow.
template <class T>
void put_row(Out& out, const Prefix& pre, const T* row, uint64_t n, int mode) {
  Head head(pre);
  for (uint64_t k = 0; k < n; ++k) {
    char* o = head.write(out.reserve(kLineMax<T>));
    head.next();
    o[0] = ']';
    o[1] = '=';
    o += 2;
    if constexpr (std::is_floating_point_v<T>) {
      char* e = mode == FE_TONEAREST ? put(o, row[k]) : nullptr;
      if (e == nullptr) {
        put_slow(out, o, row[k], mode);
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

// Lists an array of N dimensions, last index fastest; s holds its N sizes.
template <class T, int N>
void rows(Out& out, const Prefix& pre, Array<T, N> p, const uint64_t* s, int mode) {
  if constexpr (N == 1) {
    put_row(out, pre, p, s[0], mode);
  } else {
    for (uint64_t i = 0; i < s[0]; ++i) {
      Prefix q = pre;
      q.add(i);
      rows<T, N - 1>(out, q, p[i], s + 1, mode);
    }
  }
}

}  // namespace

template <class T, int N>
void list(const char* tag, Array<T, N> p, const uint64_t* s, const char* name) noexcept {
  Out out;
  header(out, name);
  if (p == nullptr) return;
  for (int d = 0; d < N; ++d)
    if (s[d] == 0) return;
  rows<T, N>(out, Prefix(tag), p, s, std::is_floating_point_v<T> ? fegetround() : FE_TONEAREST);
}

#define BK_LIST_(t, T)                                                                       \
  template void list<T, 1>(const char*, Array<T, 1>, const uint64_t*, const char*) noexcept; \
  template void list<T, 2>(const char*, Array<T, 2>, const uint64_t*, const char*) noexcept; \
  template void list<T, 3>(const char*, Array<T, 3>, const uint64_t*, const char*) noexcept;
BASEKIT_PTROP_TYPES(BK_LIST_)
#undef BK_LIST_

}  // namespace basekit::internal
