#include "basekit/internal/byte_count.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace basekit::internal {
namespace {

using u8 = unsigned char;

// Each kernel is written once for a class and instantiated with kOne for a
// single value (fold 0, last 0), which needs one comparison per vector.
template <bool kOne>
inline bool in(u8 b, ByteClass k) {
  if constexpr (kOne) return b == k.low;
  return in_class(b, k);
}

// Blocks of a fixed size let the compiler turn the inner loop into vector
// code of the build's baseline without any guess about the trip count.
template <bool kOne>
uint64_t count_portable(const u8* p, std::size_t n, ByteClass k) {
  constexpr std::size_t kBlock = 64;
  uint64_t total = 0;
  for (; n >= kBlock; p += kBlock, n -= kBlock) {
    u8 lane = 0;  // at most kBlock, fits a byte
    for (std::size_t i = 0; i < kBlock; ++i) lane += in<kOne>(p[i], k);
    total += lane;
  }
  for (std::size_t i = 0; i < n; ++i) total += in<kOne>(p[i], k);
  return total;
}

#if defined(__x86_64__)

// 0xff in each byte of x that is in the class, 0 elsewhere.
template <bool kOne>
inline __m128i hits_sse2(__m128i x, __m128i fold, __m128i low, __m128i last) {
  if constexpr (kOne) return _mm_cmpeq_epi8(x, low);
  const __m128i y = _mm_sub_epi8(_mm_or_si128(x, fold), low);
  return _mm_cmpeq_epi8(_mm_min_epu8(y, last), y);
}

// Bit i set if byte q[i] is in the class, for the 32 bytes from q.
template <bool kOne>
[[gnu::target("avx2")]] inline uint32_t mask_avx2(const u8* q, __m256i fold, __m256i low,
                                                  __m256i last) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  if constexpr (kOne) return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, low)));
  const __m256i y = _mm256_sub_epi8(_mm256_or_si256(x, fold), low);
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(y, last), y)));
}

// Sixteen byte-wise counts (each at most 255) summed into one.
inline uint64_t sum_bytes(__m128i acc) {
  const __m128i s = _mm_sad_epu8(acc, _mm_setzero_si128());
  return static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
         static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
}

// Each byte in the class subtracts -1 from its lane; a lane takes 255 steps
// at most.
template <bool kOne>
uint64_t count_sse2(const u8* p, std::size_t n, ByteClass k) {
  const __m128i fold = _mm_set1_epi8(static_cast<char>(k.fold));
  const __m128i low = _mm_set1_epi8(static_cast<char>(k.low));
  const __m128i last = _mm_set1_epi8(static_cast<char>(k.last));
  uint64_t total = 0;
  std::size_t i = 0;
  while (n - i >= 16) {
    std::size_t steps = (n - i) / 16;
    if (steps > 255) steps = 255;
    __m128i acc = _mm_setzero_si128();
    for (; steps > 0; --steps, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      acc = _mm_sub_epi8(acc, hits_sse2<kOne>(x, fold, low, last));
    }
    total += sum_bytes(acc);
  }
  return total + count_portable<kOne>(p + i, n - i, k);
}

// Compare, movemask and popcount, 128 bytes per step.
template <bool kOne>
[[gnu::target("avx2,popcnt")]] uint64_t count_avx2(const u8* p, std::size_t n, ByteClass k) {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(k.fold));
  const __m256i low = _mm256_set1_epi8(static_cast<char>(k.low));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(k.last));
  uint64_t total = 0;
  std::size_t i = 0;
  for (; n - i >= 128; i += 128) {
    uint64_t m[2];
    for (int h = 0; h < 2; ++h)
      m[h] = mask_avx2<kOne>(p + i + 64 * h, fold, low, last) |
             uint64_t{mask_avx2<kOne>(p + i + 64 * h + 32, fold, low, last)} << 32;
    total += static_cast<uint64_t>(__builtin_popcountll(m[0]) + __builtin_popcountll(m[1]));
  }
  for (; n - i >= 32; i += 32)
    total += static_cast<uint64_t>(__builtin_popcount(mask_avx2<kOne>(p + i, fold, low, last)));
  return total + count_portable<kOne>(p + i, n - i, k);
}

#endif  // __x86_64__

#if defined(__aarch64__)

// 0xff in each byte of x that is in the class, 0 elsewhere.
template <bool kOne>
inline uint8x16_t hits_neon(uint8x16_t x, uint8x16_t fold, uint8x16_t low, uint8x16_t last) {
  if constexpr (kOne) return vceqq_u8(x, low);
  return vcleq_u8(vsubq_u8(vorrq_u8(x, fold), low), last);
}

// As count_sse2, over four vectors per step: each byte in the class
// subtracts -1 from its lane, 255 steps at most before the lanes are summed.
template <bool kOne>
uint64_t count_neon(const u8* p, std::size_t n, ByteClass k) {
  const uint8x16_t fold = vdupq_n_u8(k.fold), low = vdupq_n_u8(k.low), last = vdupq_n_u8(k.last);
  uint64_t total = 0;
  std::size_t i = 0;
  while (n - i >= 64) {
    std::size_t steps = (n - i) / 64;
    if (steps > 255) steps = 255;
    uint8x16_t acc[4] = {vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0)};
    for (; steps > 0; --steps, i += 64)
      for (int v = 0; v < 4; ++v)
        acc[v] = vsubq_u8(acc[v], hits_neon<kOne>(vld1q_u8(p + i + 16 * v), fold, low, last));
    for (const uint8x16_t a : acc) total += vaddlvq_u8(a);
  }
  return total + count_portable<kOne>(p + i, n - i, k);
}

#endif  // __aarch64__

template <bool kOne>
uint64_t count(const char* s, std::size_t n, ByteClass k, Path path) {
  const u8* p = reinterpret_cast<const u8*>(s);
  switch (path) {
#if defined(__x86_64__)
    case Path::kAvx2:
      return count_avx2<kOne>(p, n, k);
    case Path::kSse2:
      return count_sse2<kOne>(p, n, k);
#elif defined(__aarch64__)
    case Path::kNeon:
      return count_neon<kOne>(p, n, k);
#endif
    default:
      return count_portable<kOne>(p, n, k);
  }
}

}  // namespace

uint64_t count_byte(const char* p, std::size_t n, char c, Path path) noexcept {
  return count<true>(p, n, {0, static_cast<u8>(c), 0}, path);
}

uint64_t count_class(const char* p, std::size_t n, ByteClass k, Path path) noexcept {
  return count<false>(p, n, k, path);
}

// memchr finds the zero, vectorised by the C library; the count then reads
// the same bytes again from the cache.
uint64_t count_byte_before_zero(const char* p, std::size_t n, char c, bool* zero,
                                Path path) noexcept {
  const void* z = std::memchr(p, 0, n);
  *zero = z != nullptr;
  if (z != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(z) - p);
  return count_byte(p, n, c, path);
}

}  // namespace basekit::internal
