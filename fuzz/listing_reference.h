// What a listing of the typed arrays must write, built with snprintf: the
// element texts, the header line, and the rows of a fresh array filled from
// the input. Shared by the listing and descriptor targets.
#ifndef BASEKIT_FUZZ_LISTING_REFERENCE_H_
#define BASEKIT_FUZZ_LISTING_REFERENCE_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "fuzz_support.h"

namespace bkfuzz {

// The printf format of an element of type T.
template <class T>
constexpr const char* printf_format() {
  if constexpr (std::is_same_v<T, char>) return "%c";
  if constexpr (std::is_same_v<T, unsigned>) return "%u";
  if constexpr (std::is_same_v<T, long>) return "%ld";
  if constexpr (std::is_same_v<T, unsigned long>) return "%lu";
  if constexpr (std::is_same_v<T, long long>) return "%lld";
  if constexpr (std::is_same_v<T, unsigned long long>) return "%llu";
  if constexpr (std::is_floating_point_v<T>) return std::is_same_v<T, long double> ? "%Lf" : "%f";
  return "%d";  // unsigned char, short, unsigned short, int
}

// v as printf writes it with its element format.
template <class T>
std::string printf_element(T v) {
  char buf[8192];
  int n;
  if constexpr (sizeof(T) < sizeof(int))
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), static_cast<int>(v));
  else if constexpr (std::is_same_v<T, float>)
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), static_cast<double>(v));
  else
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), v);
  return std::string(buf, static_cast<std::size_t>(n));
}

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

// The header line of a listing titled `title` (up to its first zero).
inline std::string listing_header(const std::string& title) {
  return "-----------------" + std::string(title.c_str()) + "-----------------\n";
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

}  // namespace bkfuzz

#endif  // BASEKIT_FUZZ_LISTING_REFERENCE_H_
