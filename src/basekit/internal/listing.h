// Internal: the listings of the typed arrays, formatted into a block and
// written to standard output. Not installed.
#ifndef BASEKIT_INTERNAL_LISTING_H_
#define BASEKIT_INTERNAL_LISTING_H_

#include <cstdint>

namespace basekit::internal {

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

// Writes the header line of name to stdout, then, unless p is null or one of
// its N sizes s is 0, one line tag[i][j]...=v per element, last index
// fastest, v as printf formats T in the current rounding mode. Allocates at
// most one block, released before it returns; when it cannot be had, the
// same bytes are written from a block on the stack, errno kept.
// Instantiated for the element types of basekit/ptrop.h and N = 1, 2, 3.
template <class T, int N>
[[gnu::visibility("hidden")]] void list(const char* tag, Array<T, N> p, const uint64_t* s,
                                        const char* name) noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_LISTING_H_
