#include "basekit/internal/byte_count.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#define BASEKIT_X86 1
#endif

namespace basekit::internal {
namespace {

uint64_t count_scalar(const char* p, std::size_t n, char c) {
  uint64_t k = 0;
  for (std::size_t i = 0; i < n; ++i) k += p[i] == c;
  return k;
}

uint64_t before_zero_scalar(const char* p, std::size_t n, char c, bool* zero) {
  uint64_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') {
      *zero = true;
      return k;
    }
    k += p[i] == c;
  }
  *zero = false;
  return k;
}

// The bits of m below its lowest set bit (all of them when m is 0).
inline uint64_t below_lowest(uint64_t m) { return (m - 1) & ~m; }

#if BASEKIT_X86

[[gnu::target("avx2")]] inline uint32_t eq32(__m256i x, __m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, v)));
}

[[gnu::target("avx2")]] inline uint64_t eq64(const char* p, __m256i v) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  return eq32(a, v) | uint64_t{eq32(b, v)} << 32;
}

[[gnu::target("avx2,popcnt")]] uint64_t count_avx2(const char* p, std::size_t n, char c) {
  const __m256i v = _mm256_set1_epi8(c);
  uint64_t k = 0;
  std::size_t i = 0;
  for (; n - i >= 128; i += 128)
    k += static_cast<uint64_t>(__builtin_popcountll(eq64(p + i, v))) +
         static_cast<uint64_t>(__builtin_popcountll(eq64(p + i + 64, v)));
  for (; n - i >= 32; i += 32)
    k += static_cast<uint64_t>(
        __builtin_popcount(eq32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), v)));
  return k + count_scalar(p + i, n - i, c);
}

[[gnu::target("avx2,popcnt")]] uint64_t before_zero_avx2(const char* p, std::size_t n, char c,
                                                         bool* zero) {
  const __m256i v = _mm256_set1_epi8(c);
  const __m256i z = _mm256_setzero_si256();
  uint64_t k = 0;
  std::size_t i = 0;
  for (; n - i >= 64; i += 64) {
    const uint64_t mc = eq64(p + i, v);
    const uint64_t mz = eq64(p + i, z);
    if (mz != 0) {
      *zero = true;
      return k + static_cast<uint64_t>(__builtin_popcountll(mc & below_lowest(mz)));
    }
    k += static_cast<uint64_t>(__builtin_popcountll(mc));
  }
  return k + before_zero_scalar(p + i, n - i, c, zero);
}

// Sixteen byte-wise counts (each at most 255) summed into one.
inline uint64_t sum_bytes(__m128i acc) {
  const __m128i s = _mm_sad_epu8(acc, _mm_setzero_si128());
  return static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
         static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
}

// Each equal byte subtracts -1 from its lane; a lane takes 255 steps at most.
uint64_t count_sse2(const char* p, std::size_t n, char c) {
  const __m128i v = _mm_set1_epi8(c);
  uint64_t k = 0;
  std::size_t i = 0;
  while (n - i >= 16) {
    std::size_t steps = (n - i) / 16;
    if (steps > 255) steps = 255;
    __m128i acc = _mm_setzero_si128();
    for (; steps > 0; --steps, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(x, v));
    }
    k += sum_bytes(acc);
  }
  return k + count_scalar(p + i, n - i, c);
}

uint64_t before_zero_sse2(const char* p, std::size_t n, char c, bool* zero) {
  const __m128i v = _mm_set1_epi8(c);
  const __m128i z = _mm_setzero_si128();
  uint64_t k = 0;
  std::size_t i = 0;
  while (n - i >= 16) {
    std::size_t steps = (n - i) / 16;
    if (steps > 255) steps = 255;
    __m128i acc = _mm_setzero_si128();
    for (; steps > 0; --steps, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i eq = _mm_cmpeq_epi8(x, v);
      const auto mz = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, z)));
      if (mz != 0) {
        const auto mc = static_cast<uint32_t>(_mm_movemask_epi8(eq));
        *zero = true;
        return k + sum_bytes(acc) +
               static_cast<uint64_t>(
                   __builtin_popcount(mc & static_cast<uint32_t>(below_lowest(mz))));
      }
      acc = _mm_sub_epi8(acc, eq);
    }
    k += sum_bytes(acc);
  }
  return k + before_zero_scalar(p + i, n - i, c, zero);
}

#endif  // BASEKIT_X86

ByteCountPath best_path() {
#if BASEKIT_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
    return ByteCountPath::kAvx2;
  return ByteCountPath::kSse2;
#else
  return ByteCountPath::kScalar;
#endif
}

std::atomic<ByteCountPath> g_path{ByteCountPath::kAuto};

ByteCountPath path() {
  ByteCountPath p = g_path.load(std::memory_order_relaxed);
  if (p == ByteCountPath::kAuto) {
    p = best_path();
    g_path.store(p, std::memory_order_relaxed);
  }
  return p;
}

}  // namespace

uint64_t count_byte(const char* p, std::size_t n, char c) noexcept {
  switch (path()) {
#if BASEKIT_X86
    case ByteCountPath::kAvx2:
      return count_avx2(p, n, c);
    case ByteCountPath::kSse2:
      return count_sse2(p, n, c);
#endif
    default:
      return count_scalar(p, n, c);
  }
}

uint64_t count_byte_before_zero(const char* p, std::size_t n, char c, bool* zero) noexcept {
  switch (path()) {
#if BASEKIT_X86
    case ByteCountPath::kAvx2:
      return before_zero_avx2(p, n, c, zero);
    case ByteCountPath::kSse2:
      return before_zero_sse2(p, n, c, zero);
#endif
    default:
      return before_zero_scalar(p, n, c, zero);
  }
}

bool use_byte_count_path(ByteCountPath p) noexcept {
  const ByteCountPath best = best_path();
  bool ok = p == ByteCountPath::kAuto || p == ByteCountPath::kScalar || p == best;
#if BASEKIT_X86
  ok = ok || p == ByteCountPath::kSse2;  // every x86-64 CPU has SSE2
#endif
  if (!ok) return false;
  g_path.store(p == ByteCountPath::kAuto ? best : p, std::memory_order_relaxed);
  return true;
}

}  // namespace basekit::internal
