// Internal: the substring search behind str_search. Not installed.
//
// Header-only so that the tests and the fuzz targets can run each path on
// its own in any build of the library. Two parts:
//
// - two_way: Crochemore and Perrin's two-way search over a text of known
//   length, O(n + m) comparisons and O(1) memory whatever the input.
// - find: a scan of a terminated text that keeps only candidates whose first,
//   middle and last characters match the pattern's (16 or 32 positions per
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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace basekit::search {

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

// How each block of positions is filtered. kPortable is plain C++ (the only
// one off x86-64); kSse2 is x86-64's baseline; kAvx2 needs the CPU's support.
enum class Path { kPortable, kSse2, kAvx2 };

// kAdaptive hands over to two_way once the verification passes its budget;
// kFilterOnly never does (quadratic on hostile input: tests only); kTwoWay
// measures the text and runs two_way from the start.
enum class Mode { kAdaptive, kFilterOnly, kTwoWay };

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
  std::size_t m, mid;
  Mode mode;
  std::size_t known = 0;  // t[0, known) holds no zero
  bool ended = false;     // and t[known] is the terminator
  std::size_t work = 0;   // verification work so far, in bytes compared
  std::size_t at = 0;     // where two_way takes over

  // Each strnlen vouches for at least this much (in L1 when scanned).
  static constexpr std::size_t kStep = 16 << 10;
  // What a candidate costs besides its compared bytes, and the work allowed
  // per byte of text scanned, beyond a head start.
  static constexpr std::size_t kCandidate = 16, kPerByte = 8, kHeadStart = 4096;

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

  // Verifies the candidate at j, whose first, middle and last bytes match;
  // t[j, j + m) is known.
  Verdict check(std::size_t j) {
    if (m <= 3) return kFound;
    const std::size_t same = common_prefix(t + j + 1, p + 1, m - 2);
    if (same == m - 2) return kFound;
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
      if (t[i] == p[0] && t[i + mid] == p[mid] && t[i + m - 1] == p[m - 1]) {
        const Verdict v = check(i);
        if (v != kGoOn) return v;
      }
    }
    return kAbsent;
  }
};

// Each scan looks at the positions from 0 on in blocks of W while a block's
// last window, t[i + m - 1, i + m - 1 + W), lies inside the frontier, then
// finishes in tail() once the terminator is found.
inline Verdict scan_portable(Scan& s) {
  constexpr std::size_t W = 8;
  const std::size_t m = s.m, mid = s.mid;
  const u8 first = s.p[0], middle = s.p[mid], last = s.p[m - 1];
  std::size_t i = 0;
  while (s.reach(i + m - 1 + W)) {
    for (const std::size_t stop = s.known - (m - 1) - W; i <= stop; i += W) {
      uint64_t mask = 0;
      for (std::size_t k = 0; k < W; ++k)
        mask |= uint64_t{s.t[i + k] == first && s.t[i + k + mid] == middle &&
                         s.t[i + k + m - 1] == last}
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
  const std::size_t m = s.m, mid = s.mid;
  const __m128i first = _mm_set1_epi8(static_cast<char>(s.p[0]));
  const __m128i middle = _mm_set1_epi8(static_cast<char>(s.p[mid]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(s.p[m - 1]));
  std::size_t i = 0;
  while (s.reach(i + m - 1 + W)) {
    for (const std::size_t stop = s.known - (m - 1) - W; i <= stop; i += W) {
      const u8* q = s.t + i;
      const __m128i a = _mm_cmpeq_epi8(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
      const __m128i b =
          _mm_cmpeq_epi8(middle, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + mid)));
      const __m128i c =
          _mm_cmpeq_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + m - 1)));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)));
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}

// The candidates among the 32 positions from q.
[[gnu::target("avx2")]] inline uint32_t block_avx2(const u8* q, std::size_t mid, std::size_t m,
                                                   __m256i first, __m256i middle, __m256i last) {
  const __m256i a = _mm256_cmpeq_epi8(first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)));
  const __m256i b =
      _mm256_cmpeq_epi8(middle, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + mid)));
  const __m256i c =
      _mm256_cmpeq_epi8(last, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + m - 1)));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(a, b), c)));
}

// Two blocks of 32 positions per step.
[[gnu::target("avx2")]] inline Verdict scan_avx2(Scan& s) {
  constexpr std::size_t W = 64;
  const std::size_t m = s.m, mid = s.mid;
  const __m256i first = _mm256_set1_epi8(static_cast<char>(s.p[0]));
  const __m256i middle = _mm256_set1_epi8(static_cast<char>(s.p[mid]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(s.p[m - 1]));
  std::size_t i = 0;
  while (s.reach(i + m - 1 + W)) {
    for (const std::size_t stop = s.known - (m - 1) - W; i <= stop; i += W) {
      const uint64_t mask = block_avx2(s.t + i, mid, m, first, middle, last) |
                            uint64_t{block_avx2(s.t + i + 32, mid, m, first, middle, last)} << 32;
      if (mask != 0) {
        const Verdict v = s.candidates(i, mask);
        if (v != kGoOn) return v;
      }
    }
  }
  return s.tail(i);
}
#endif

// The paths this build and this CPU can run.
inline bool available(Path path) {
#if defined(__x86_64__)
  if (path == Path::kAvx2) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }
  return true;
#else
  return path == Path::kPortable;
#endif
}

// 1 if `pattern` occurs in the terminated text `s`, else 0; an empty pattern
// gives 0. `path` must be available.
inline uint64_t find(const char* s, const char* pattern, Path path, Mode mode) {
  const std::size_t m = std::strlen(pattern);
  if (m == 0) return 0;
  if (m == 1) return std::strchr(s, pattern[0]) != nullptr;
  Scan scan{reinterpret_cast<const u8*>(s), reinterpret_cast<const u8*>(pattern), m, m / 2, mode};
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

}  // namespace basekit::search

#endif  // BASEKIT_INTERNAL_SEARCH_H_
