// What a listing of the typed arrays must write, built with snprintf (the
// element texts and the header line of the test support): the rows of a fresh
// array filled from the input, and the check of a listing. Shared by the
// listing and descriptor targets.
#ifndef BASEKIT_FUZZ_LISTING_REFERENCE_H_
#define BASEKIT_FUZZ_LISTING_REFERENCE_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "fuzz_support.h"
#include "typed_arrays.h"

namespace bkfuzz {

using bktypes::listing_header;
using bktypes::printf_element;

// An element made of the next input bytes: sizeof(T) of them, or the 10
// bytes of the x87 format for long double (the rest stays 0).
template <class T>
T take_element(Input& in) {
  constexpr std::size_t kBytes = std::is_same_v<T, long double> ? 10 : sizeof(T);
  T v{};
  const std::string b = in.bytes(kBytes);
  std::memcpy(&v, b.data(), b.size());
  return v;
}

// Fills a fresh (zero) row of n elements from the input and appends its
// expected lines, prefix "[k]=" element.
template <class T>
void fill_row(Input& in, T* row, uint64_t n, const std::string& prefix, std::string& want) {
  for (uint64_t k = 0; k < n; ++k) {
    BKFUZZ_CHECK(row[k] == T(0), "a fresh element is not zero");
    row[k] = take_element<T>(in);
    want += prefix + "[" + std::to_string(k) + "]=" + printf_element(row[k]) + "\n";
  }
}

// Fails the input when a listing differs from what it must be.
inline void check_listing(const char* what, const std::string& got, const std::string& want) {
  const std::string difference = bktypes::listing_difference(got, want);
  if (!difference.empty()) Fail(__FILE__, __LINE__, what, difference);
}

}  // namespace bkfuzz

#endif  // BASEKIT_FUZZ_LISTING_REFERENCE_H_
