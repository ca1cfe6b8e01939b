// Internal: the substring search behind str_search. Not installed.
//
// Header-only so that the tests and the fuzz targets can run each path on
// its own in any build of the library. Two parts:
//
// - two_way: Crochemore and Perrin's two-way search over a text of known
//   length, O(n + m) comparisons and O(1) memory whatever the input.
// - find: a scan of a terminated text that keeps only the candidates whose
//   characters at four offsets match the pattern's (16 to 64 positions per
//   step, SSE2 or AVX2), each verified word by word. It reads the text only up
//   to a frontier that strnlen has vouched for, so it never reads past the
//   terminator beyond what strnlen itself may. The verification work is
//   counted; once it passes a linear budget the rest of the text is measured
//   and handed to two_way, so the whole search stays O(n + m).
#ifndef BASEKIT_INTERNAL_SEARCH_H_
#define BASEKIT_INTERNAL_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "basekit/internal/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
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

// True if p[0, m) occurs in t[0, n); m >= 1.
inline bool two_way(const u8* t, std::size_t n, const u8* p, std::size_t m) {
  if (m > n) return false;
  const std::ptrdiff_t M = static_cast<std::ptrdiff_t>(m), N = static_cast<std::ptrdiff_t>(n);
  std::ptrdiff_t p1, p2;
  const std::ptrdiff_t s1 = maximal_suffix(p, M, &p1, false);
  const std::ptrdiff_t s2 = maximal_suffix(p, M, &p2, true);
  const std::ptrdiff_t ell = s1 > s2 ? s1 : s2;  // the critical position
  std::ptrdiff_t per = s1 > s2 ? p1 : p2;

  if (std::memcmp(p, p + per, static_cast<std::size_t>(ell + 1)) == 0) {
    // Periodic pattern: after a match of the right part, remember how much of
    // the left part the shift by the period leaves matched.
    std::ptrdiff_t memory = -1;
    for (std::ptrdiff_t j = 0; j <= N - M;) {
      std::ptrdiff_t i = (ell > memory ? ell : memory) + 1;
      while (i < M && p[i] == t[i + j]) ++i;
      if (i < M) {
        j += i - ell;
        memory = -1;
        continue;
      }
      i = ell;
      while (i > memory && p[i] == t[i + j]) --i;
      if (i <= memory) return true;
      j += per;
      memory = M - per - 1;
    }
    return false;
  }
  per = (ell + 1 > M - ell - 1 ? ell + 1 : M - ell - 1) + 1;
  for (std::ptrdiff_t j = 0; j <= N - M;) {
    std::ptrdiff_t i = ell + 1;
    while (i < M && p[i] == t[i + j]) ++i;
    if (i < M) {
      j += i - ell;
      continue;
    }
    i = ell;
    while (i >= 0 && p[i] == t[i + j]) --i;
    if (i < 0) return true;
    j += per;
  }
  return false;
}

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

struct Scan {
  const u8* t;
  const u8* p;
  std::size_t m;  // >= 2
  Mode mode;
  std::size_t o[4] = {};  // the offsets in the pattern that the filter tests
  std::size_t known = 0;  // t[0, known) holds no zero
  bool ended = false;     // and t[known] is the terminator
  std::size_t work = 0;   // verification work so far, in bytes compared
  std::size_t at = 0;     // where two_way takes over

  // Each strnlen vouches for at least this much, which the scan then reads
  // from L1. The vector scans prefetch kAhead bytes beyond their farthest
  // window (prefetches never fault), so that strnlen finds the text in cache
  // instead of waiting for memory while the scan stands still.
  static constexpr std::size_t kStep = 4 << 10, kAhead = 16 << 10;
  // What a candidate costs besides its compared bytes, and the work allowed
  // per byte of text scanned, beyond a head start.
  static constexpr std::size_t kCandidate = 16, kPerByte = 8, kHeadStart = 4096;

  Scan(const u8* text, const u8* pattern, std::size_t length, Mode how)
      : t(text), p(pattern), m(length), mode(how) {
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

  // Verifies the candidate at j, whose filtered characters match; t[j, j + m)
  // is known.
  Verdict check(std::size_t j) {
    if (m <= 4) return kFound;
    const std::size_t same = common_prefix(t + j, p, m);
    if (same == m) return kFound;
    work += same + kCandidate;
    if (mode == Mode::kAdaptive && work > kPerByte * j + 4 * m + kHeadStart) {
      at = j;
      return kHandOver;
    }
    return kGoOn;
  }

  // Candidates at i + the set bits of mask.
  Verdict candidates(std::size_t i, uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) {
      const Verdict v = check(i + static_cast<std::size_t>(__builtin_ctzll(mask)));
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

// The candidates among the 32 positions from q.
[[gnu::target("avx2")]] inline uint32_t block_avx2(const u8* q, const std::size_t* o, __m256i c0,
                                                   __m256i c1, __m256i c2, __m256i c3) {
  const __m256i a =
      _mm256_cmpeq_epi8(c0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + o[0])));
  const __m256i b =
      _mm256_cmpeq_epi8(c1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + o[1])));
  const __m256i c =
      _mm256_cmpeq_epi8(c2, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + o[2])));
  const __m256i d =
      _mm256_cmpeq_epi8(c3, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + o[3])));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d))));
}

// Two blocks of 32 positions per step.
[[gnu::target("avx2")]] inline Verdict scan_avx2(Scan& s) {
  constexpr std::size_t W = 64;
  const std::size_t o[4] = {s.o[0], s.o[1], s.o[2], s.o[3]};
  const __m256i c0 = _mm256_set1_epi8(static_cast<char>(s.p[o[0]]));
  const __m256i c1 = _mm256_set1_epi8(static_cast<char>(s.p[o[1]]));
  const __m256i c2 = _mm256_set1_epi8(static_cast<char>(s.p[o[2]]));
  const __m256i c3 = _mm256_set1_epi8(static_cast<char>(s.p[o[3]]));
  const std::size_t ahead = s.m + Scan::kAhead;
  std::size_t i = 0;
  while (s.reach(i + s.m - 1 + W)) {
    for (const std::size_t stop = s.known - (s.m - 1) - W; i <= stop; i += W) {
      _mm_prefetch(reinterpret_cast<const char*>(s.t + i) + ahead, _MM_HINT_T0);
      const uint64_t mask = block_avx2(s.t + i, o, c0, c1, c2, c3) |
                            uint64_t{block_avx2(s.t + i + 32, o, c0, c1, c2, c3)} << 32;
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}
#endif

// 1 if `pattern` occurs in the terminated text `s`, else 0; an empty pattern
// gives 0. `path` must be available.
inline uint64_t find(const char* s, const char* pattern, Path path, Mode mode) {
  const std::size_t m = std::strlen(pattern);
  if (m == 0) return 0;
  if (m == 1) return std::strchr(s, pattern[0]) != nullptr;
  Scan scan(reinterpret_cast<const u8*>(s), reinterpret_cast<const u8*>(pattern), m, mode);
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
#endif
      default:
        v = scan_portable(scan);
        break;
    }
  }
  if (v != kHandOver) return v == kFound;
  const std::size_t n = scan.known + (scan.ended ? 0 : std::strlen(s + scan.known));
  return two_way(scan.t + scan.at, n - scan.at, scan.p, m);
}

}  // namespace basekit::internal::search

#endif  // BASEKIT_INTERNAL_SEARCH_H_
