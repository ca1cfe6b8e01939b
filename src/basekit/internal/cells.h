// Internal: 64 cells of a bit array read as masks, on each path. Not
// installed.
#ifndef BASEKIT_INTERNAL_CELLS_H_
#define BASEKIT_INTERNAL_CELLS_H_

#include <cstddef>
#include <cstdint>

#include "basekit/internal/cpu.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace basekit::internal {

// Bit i of `one` marks cell i holding 1, of `valid` cell i holding 0 or 1. A
// cell holding 0 is valid and not one.
struct CellMasks {
  uint64_t one;
  uint64_t valid;
};

// The masks of the 64 cells from p; `path` must be available().
inline CellMasks pack_cells(const uint16_t* p, Path path) {
  uint64_t one = 0;
  uint64_t valid = 0;
#if defined(__x86_64__)
  if (path != Path::kPortable) {
    const __m128i one8 = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t k = 0; k < 4; ++k) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 8));
      // Signed saturation keeps 0 and 1 and sends every other cell value to
      // a byte other than 0 and 1.
      const __m128i b = _mm_packs_epi16(lo, hi);
      const auto o = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, one8)));
      const auto v =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_andnot_si128(one8, b), zero)));
      one |= static_cast<uint64_t>(o) << (16 * k);
      valid |= static_cast<uint64_t>(v) << (16 * k);
    }
    return {one, valid};
  }
#endif
  static_cast<void>(path);
  for (unsigned i = 0; i < 64; ++i) {
    one |= static_cast<uint64_t>(p[i] == 1) << i;
    valid |= static_cast<uint64_t>(p[i] <= 1) << i;
  }
  return {one, valid};
}

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_CELLS_H_
