// Internal: the substring search behind str_search, str_find and
// str_count_pattern and their measured forms. Not installed.
//
// Header-only so that the tests and the fuzz targets can run each path on
// its own in any build of the library. Two parts:
//
// - TwoWay: Crochemore and Perrin's two-way search over a text of known
//   length, O(n + m) comparisons and O(1) memory whatever the input.
// - Scan: a scan that keeps only the candidates whose characters at four
//   offsets match the pattern's (16 to 64 positions per step, SSE2 or AVX2),
//   each verified word by word. A measured text is read inside its n bytes
//   only; a terminated one only up to a frontier that strnlen has vouched
//   for, so it never reads past the terminator beyond what strnlen itself
//   may. The verification work is counted; once it passes a linear budget the
//   rest of the text is measured and handed to two-way, so the whole search
//   stays O(n + m).
//
// Both find the first occurrence or count the non-overlapping ones, left to
// right.
#ifndef BASEKIT_INTERNAL_SEARCH_H_
#define BASEKIT_INTERNAL_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "basekit/internal/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace basekit::internal::search {

using u8 = unsigned char;

// ---- two-way ----------------------------------------------------------------

// The start of the maximal suffix of x[0, m) under the byte order (or its
// reverse), and that suffix's period in *period.
inline std::ptrdiff_t maximal_suffix(const u8* x, std::ptrdiff_t m, std::ptrdiff_t* period,
                                     bool reverse) {
  std::ptrdiff_t ms = -1, j = 0, k = 1, p = 1;
  while (j + k < m) {
    const u8 a = x[j + k], b = x[ms + k];
    if (a == b) {
      if (k == p) {
        j += p;
        k = 1;
      } else {
        ++k;
      }
    } else if ((a < b) != reverse) {
      j += k;
      k = 1;
      p = j - ms;
    } else {
      ms = j;
      j = ms + 1;
      k = p = 1;
    }
  }
  *period = p;
  return ms;
}

// No position.
inline constexpr std::size_t kNone = SIZE_MAX;

// The critical factorisation of a pattern p[0, m), m >= 1, computed once.
class TwoWay {
 public:
  TwoWay(const u8* p, std::size_t m) : p_(p), m_(static_cast<std::ptrdiff_t>(m)) {
    std::ptrdiff_t p1, p2;
    const std::ptrdiff_t s1 = maximal_suffix(p, m_, &p1, false);
    const std::ptrdiff_t s2 = maximal_suffix(p, m_, &p2, true);
    ell_ = s1 > s2 ? s1 : s2;
    per_ = s1 > s2 ? p1 : p2;
    periodic_ = std::memcmp(p, p + per_, static_cast<std::size_t>(ell_ + 1)) == 0;
    if (!periodic_) per_ = (ell_ + 1 > m_ - ell_ - 1 ? ell_ + 1 : m_ - ell_ - 1) + 1;
  }

  // The first position from `from` on at which the pattern occurs in
  // t[0, n), or kNone.
  std::size_t find(const u8* t, std::size_t n, std::size_t from) const {
    const u8* p = p_;
    const std::ptrdiff_t M = m_, ell = ell_, per = per_;
    if (n < from || n - from < static_cast<std::size_t>(M)) return kNone;
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(n) - M;
    // A periodic pattern remembers, after a match of the right part, how
    // much of the left part the shift by the period leaves matched.
    std::ptrdiff_t memory = -1;
    for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(from); j <= last;) {
      std::ptrdiff_t i = (ell > memory ? ell : memory) + 1;
      while (i < M && p[i] == t[i + j]) ++i;
      if (i < M) {
        j += i - ell;
        memory = -1;
        continue;
      }
      i = ell;
      while (i > memory && p[i] == t[i + j]) --i;
      if (i <= memory) return static_cast<std::size_t>(j);
      j += per;
      if (periodic_) memory = M - per - 1;
    }
    return kNone;
  }

 private:
  const u8* p_;
  std::ptrdiff_t m_, ell_ = 0, per_ = 0;
  bool periodic_ = false;
};

// ---- the filtered scan --------------------------------------------------------

// Each block of positions is filtered on a Path (internal/cpu.h): plain C++,
// SSE2 or AVX2. (An AVX-512 scan of 64 positions per step measured no faster
// than AVX2's two blocks of 32.)

// kAdaptive hands over to two_way once the verification passes its budget;
// kFilterOnly never does (quadratic on hostile input: tests only); kTwoWay
// measures the text and runs two_way from the start.
enum class Mode { kAdaptive, kFilterOnly, kTwoWay };

// How common a byte is in ordinary text, lower for rarer: the filter tests
// the pattern's four rarest characters, so that a pattern with one unusual
// character rarely has a candidate. Only a guess; any order is correct.
struct Ranks {
  u8 of[256];
};
constexpr Ranks make_ranks() {
  constexpr const char* kCommon =
      " etaoinsrhldcumfpgwybvkxjqz\nETAOINSRHLDCUMFPGWYBVKXJQZ0123456789,.-'\"";
  Ranks r{};
  u8 next = 255;
  for (const char* q = kCommon; *q != '\0'; ++q) r.of[static_cast<u8>(*q)] = next--;
  return r;
}
inline constexpr Ranks kRanks = make_ranks();
inline u8 rank(u8 c) { return kRanks.of[c]; }

// The number of equal leading bytes of a and b, at most n.
inline std::size_t common_prefix(const u8* a, const u8* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + (__builtin_ctzll(x ^ y) >> 3);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

enum Verdict { kGoOn, kFound, kAbsent, kHandOver };

// The length that marks a text ended by its terminator instead.
inline constexpr std::size_t kTerminated = SIZE_MAX;

// Whether a search stops at the first occurrence or counts them all.
enum class Goal { kFirst, kCount };

struct Scan {
  const u8* t;
  const u8* p;
  std::size_t m;  // >= 2
  Mode mode;
  Goal goal;
  std::size_t o[4] = {};      // the offsets in the pattern that the filter tests
  std::size_t known = 0;      // t[0, known) is text (holds no zero if terminated)
  bool ended = false;         // and the text ends at known
  std::size_t work = 0;       // verification work so far, in bytes compared
  std::size_t at = 0;         // where two-way takes over
  std::size_t first = kNone;  // the first occurrence found
  uint64_t count = 0;         // the occurrences counted
  std::size_t next = 0;       // where the next one may begin

  // Each strnlen vouches for at least this much, which the scan then reads
  // from L1. The vector scans prefetch kAhead bytes beyond their farthest
  // window (prefetches never fault), so that strnlen finds the text in cache
  // instead of waiting for memory while the scan stands still.
  static constexpr std::size_t kStep = 4 << 10, kAhead = 16 << 10;
  // What a candidate costs besides its compared bytes, and the work allowed
  // per byte of text scanned, beyond a head start.
  static constexpr std::size_t kCandidate = 16, kPerByte = 8, kHeadStart = 4096;

  // A text of n bytes, or a terminated one when n is kTerminated.
  Scan(const u8* text, std::size_t n, const u8* pattern, std::size_t length, Mode how,
       Goal want = Goal::kFirst)
      : t(text), p(pattern), m(length), mode(how), goal(want) {
    if (n != kTerminated) {
      known = n;
      ended = true;
    }
    // The rarest character, then the rarest of another value at another
    // offset (or any other offset), and so on: four distinct offsets when
    // m >= 4, so that m <= 4 needs no verification.
    for (int k = 0; k < 4; ++k) {
      std::size_t best = SIZE_MAX;
      int best_score = 0;
      for (std::size_t j = 0; j < m; ++j) {
        bool taken = false, same = false;
        for (int q = 0; q < k; ++q) {
          taken |= o[q] == j;
          same |= p[o[q]] == p[j];
        }
        if (taken) continue;
        const int score = (same ? 0 : 256) + 255 - rank(p[j]);
        if (best == SIZE_MAX || score > best_score) {
          best = j;
          best_score = score;
        }
      }
      o[k] = best == SIZE_MAX ? o[k - 1] : best;
    }
  }

  // Moves the frontier to `want` or to the terminator; true if t[0, want)
  // is known to hold no zero.
  bool reach(std::size_t want) {
    while (known < want && !ended) {
      const std::size_t step = want - known > kStep ? want - known : kStep;
      const std::size_t r = strnlen(reinterpret_cast<const char*>(t) + known, step);
      known += r;
      ended = r < step;
    }
    return known >= want;
  }

  // An occurrence at j: the end of a search for the first, one more for a
  // count, which then skips the candidates that overlap it.
  Verdict occurs(std::size_t j) {
    if (goal == Goal::kFirst) {
      first = j;
      return kFound;
    }
    ++count;
    next = j + m;
    return kGoOn;
  }

  // Verifies the candidate at j, whose filtered characters match; t[j, j + m)
  // is known.
  Verdict check(std::size_t j) {
    if (j < next) return kGoOn;
    if (m <= 4) return occurs(j);
    const std::size_t same = common_prefix(t + j, p, m);
    if (same == m) return occurs(j);
    work += same + kCandidate;
    if (mode == Mode::kAdaptive && work > kPerByte * j + 4 * m + kHeadStart) {
      at = j;
      return kHandOver;
    }
    return kGoOn;
  }

  // Candidates at i + the set bits of mask, each bit standing for 1 << shift
  // positions.
  Verdict candidates(std::size_t i, uint64_t mask, unsigned shift = 0) {
    for (; mask != 0; mask &= mask - 1) {
      const Verdict v = check(i + (static_cast<std::size_t>(__builtin_ctzll(mask)) >> shift));
      if (v != kGoOn) return v;
    }
    return kGoOn;
  }

  // The positions from i on once the terminator is known, one at a time.
  Verdict tail(std::size_t i) {
    for (; i + m <= known; ++i) {
      if (t[i + o[0]] == p[o[0]] && t[i + o[1]] == p[o[1]] && t[i + o[2]] == p[o[2]] &&
          t[i + o[3]] == p[o[3]]) {
        const Verdict v = check(i);
        if (v != kGoOn) return v;
      }
    }
    return kAbsent;
  }
};

// Each scan looks at the positions from 0 on in blocks of W while the block's
// farthest window, t[i + m - 1, i + m - 1 + W), lies inside the frontier,
// then finishes in tail() once the terminator is found.
inline Verdict scan_portable(Scan& s) {
  constexpr std::size_t W = 8;
  const std::size_t o0 = s.o[0], o1 = s.o[1], o2 = s.o[2], o3 = s.o[3];
  const u8 c0 = s.p[o0], c1 = s.p[o1], c2 = s.p[o2], c3 = s.p[o3];
  std::size_t i = 0;
  while (s.reach(i + s.m - 1 + W)) {
    for (const std::size_t stop = s.known - (s.m - 1) - W; i <= stop; i += W) {
      const u8* q = s.t + i;
      uint64_t mask = 0;
      for (std::size_t k = 0; k < W; ++k)
        mask |= uint64_t{q[k + o0] == c0 && q[k + o1] == c1 && q[k + o2] == c2 && q[k + o3] == c3}
                << k;
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}

#if defined(__x86_64__)
inline Verdict scan_sse2(Scan& s) {
  constexpr std::size_t W = 16;
  const std::size_t o0 = s.o[0], o1 = s.o[1], o2 = s.o[2], o3 = s.o[3];
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(s.p[o0]));
  const __m128i c1 = _mm_set1_epi8(static_cast<char>(s.p[o1]));
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(s.p[o2]));
  const __m128i c3 = _mm_set1_epi8(static_cast<char>(s.p[o3]));
  const std::size_t ahead = s.m + Scan::kAhead;
  std::size_t i = 0;
  while (s.reach(i + s.m - 1 + W)) {
    for (const std::size_t stop = s.known - (s.m - 1) - W; i <= stop; i += W) {
      const u8* q = s.t + i;
      _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
      const __m128i a =
          _mm_cmpeq_epi8(c0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o0)));
      const __m128i b =
          _mm_cmpeq_epi8(c1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o1)));
      const __m128i c =
          _mm_cmpeq_epi8(c2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o2)));
      const __m128i d =
          _mm_cmpeq_epi8(c3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o3)));
      const unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))));
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}

// 0xff at each of the 32 positions from q whose characters at offsets a and b
// are those of ca and cb.
[[gnu::target("avx2")]] inline __m256i pair_avx2(const u8* q, std::size_t a, std::size_t b,
                                                 __m256i ca, __m256i cb) {
  return _mm256_and_si256(
      _mm256_cmpeq_epi8(ca, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + a))),
      _mm256_cmpeq_epi8(cb, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + b))));
}

// Two blocks of 32 positions per step, filtered on the two rarest characters
// first: on text where they are rare, most steps end there.
[[gnu::target("avx2")]] inline Verdict scan_avx2(Scan& s) {
  constexpr std::size_t W = 64;
  const std::size_t o0 = s.o[0], o1 = s.o[1], o2 = s.o[2], o3 = s.o[3];
  const __m256i c0 = _mm256_set1_epi8(static_cast<char>(s.p[o0]));
  const __m256i c1 = _mm256_set1_epi8(static_cast<char>(s.p[o1]));
  const __m256i c2 = _mm256_set1_epi8(static_cast<char>(s.p[o2]));
  const __m256i c3 = _mm256_set1_epi8(static_cast<char>(s.p[o3]));
  const std::size_t ahead = s.m + Scan::kAhead;
  std::size_t i = 0;
  while (s.reach(i + s.m - 1 + W)) {
    for (const std::size_t stop = s.known - (s.m - 1) - W; i <= stop; i += W) {
      const u8* q = s.t + i;
      _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
      __m256i lo = pair_avx2(q, o0, o1, c0, c1);
      __m256i hi = pair_avx2(q + 32, o0, o1, c0, c1);
      const __m256i any = _mm256_or_si256(lo, hi);
      if (_mm256_testz_si256(any, any)) continue;
      lo = _mm256_and_si256(lo, pair_avx2(q, o2, o3, c2, c3));
      hi = _mm256_and_si256(hi, pair_avx2(q + 32, o2, o3, c2, c3));
      const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
                            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32;
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}
#endif

#if defined(__aarch64__)
// 0xff at each of the 16 positions from q whose characters at offsets a and b
// are those of ca and cb.
inline uint8x16_t pair_neon(const u8* q, std::size_t a, std::size_t b, uint8x16_t ca,
                            uint8x16_t cb) {
  return vandq_u8(vceqq_u8(ca, vld1q_u8(q + a)), vceqq_u8(cb, vld1q_u8(q + b)));
}

// Bit 4j + 3 set where byte j of x is 0xff (x holding 0 or 0xff per byte):
// NEON has no movemask, but a narrowing shift keeps four bits of each byte.
inline uint64_t nibble_mask(uint8x16_t x) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(x), 4)), 0) &
         0x8888888888888888ull;
}

// As scan_avx2, two blocks of 16 positions per step.
inline Verdict scan_neon(Scan& s) {
  constexpr std::size_t W = 32;
  const std::size_t o0 = s.o[0], o1 = s.o[1], o2 = s.o[2], o3 = s.o[3];
  const uint8x16_t c0 = vdupq_n_u8(s.p[o0]), c1 = vdupq_n_u8(s.p[o1]);
  const uint8x16_t c2 = vdupq_n_u8(s.p[o2]), c3 = vdupq_n_u8(s.p[o3]);
  const std::size_t ahead = s.m + Scan::kAhead;
  std::size_t i = 0;
  while (s.reach(i + s.m - 1 + W)) {
    for (const std::size_t stop = s.known - (s.m - 1) - W; i <= stop; i += W) {
      const u8* q = s.t + i;
      __builtin_prefetch(q + ahead);
      uint8x16_t lo = pair_neon(q, o0, o1, c0, c1);
      uint8x16_t hi = pair_neon(q + 16, o0, o1, c0, c1);
      if (vmaxvq_u8(vorrq_u8(lo, hi)) == 0) continue;
      lo = vandq_u8(lo, pair_neon(q, o2, o3, c2, c3));
      hi = vandq_u8(hi, pair_neon(q + 16, o2, o3, c2, c3));
      Verdict v = s.candidates(i, nibble_mask(lo), 2);
      if (v == kGoOn) v = s.candidates(i + 16, nibble_mask(hi), 2);
      if (v != kGoOn) return v;
    }
  }
  return s.tail(i);
}
#endif

// Searches p[0, m), m >= 2, in t[0, n) or, when n is kTerminated, in the
// terminated text t. `path` must be available().
inline Scan run(const u8* t, std::size_t n, const u8* p, std::size_t m, Goal goal, Path path,
                Mode mode) {
  Scan scan(t, n, p, m, mode, goal);
  Verdict v = kHandOver;
  if (mode != Mode::kTwoWay) {
    switch (path) {
#if defined(__x86_64__)
      case Path::kAvx2:
        v = scan_avx2(scan);
        break;
      case Path::kSse2:
        v = scan_sse2(scan);
        break;
#elif defined(__aarch64__)
      case Path::kNeon:
        v = scan_neon(scan);
        break;
#endif
      default:
        v = scan_portable(scan);
        break;
    }
  }
  if (v != kHandOver) return scan;
  // Two-way takes the rest of the text from the candidate where the scan
  // stopped, which lies past the last occurrence counted.
  const std::size_t end =
      scan.ended ? scan.known
                 : scan.known + std::strlen(reinterpret_cast<const char*>(t) + scan.known);
  const TwoWay two_way(p, m);
  for (std::size_t j = scan.at;;) {
    j = two_way.find(t, end, j);
    if (j == kNone || scan.occurs(j) == kFound) break;
    j = scan.next;
  }
  return scan;
}

// The first position of p[0, m) in t[0, n) (or in the terminated text t
// when n is kTerminated), or kNone; 0 for an empty pattern.
inline std::size_t locate(const char* t, std::size_t n, const char* p, std::size_t m, Path path,
                          Mode mode) {
  if (m == 0) return 0;
  if (n != kTerminated && m > n) return kNone;
  if (m == 1) {
    const void* at = n == kTerminated ? std::strchr(t, p[0]) : std::memchr(t, p[0], n);
    return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - t) : kNone;
  }
  return run(reinterpret_cast<const u8*>(t), n, reinterpret_cast<const u8*>(p), m, Goal::kFirst,
             path, mode)
      .first;
}

// The number of non-overlapping occurrences of p[0, m), m >= 2, in t[0, n)
// (or in the terminated text t when n is kTerminated), left to right.
inline uint64_t count(const char* t, std::size_t n, const char* p, std::size_t m, Path path,
                      Mode mode) {
  if (n != kTerminated && m > n) return 0;
  return run(reinterpret_cast<const u8*>(t), n, reinterpret_cast<const u8*>(p), m, Goal::kCount,
             path, mode)
      .count;
}

// 1 if `pattern` occurs in the terminated text `s`, else 0; an empty pattern
// gives 0. `path` must be available.
inline uint64_t find(const char* s, const char* pattern, Path path, Mode mode) {
  const std::size_t m = std::strlen(pattern);
  if (m == 0) return 0;
  return locate(s, kTerminated, pattern, m, path, mode) != kNone;
}

}  // namespace basekit::internal::search

#endif  // BASEKIT_INTERNAL_SEARCH_H_
