// Plain references for the text routines, shared by the unit tests and the
// fuzz targets: the letter and digit sets spelled out, and a brute-force
// substring search, find and count. Header-only; written for clarity, not speed.
#ifndef BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_
#define BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_

#include <cstdint>
#include <cstring>
#include <string>

namespace bkref {

// Membership in the spelled-out sets; the zero code belongs to neither.
inline bool IsLetter(unsigned char c) {
  return c != 0 && std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", c);
}
inline bool IsDigit(unsigned char c) { return c != 0 && std::strchr("0123456789", c); }

// True if `pattern` occurs in `s` at some position, tried one after the
// other; the empty pattern never does.
inline bool Search(const std::string& s, const std::string& pattern) {
  if (pattern.empty() || pattern.size() > s.size()) return false;
  for (std::size_t i = 0; i + pattern.size() <= s.size(); ++i) {
    std::size_t j = 0;
    while (j < pattern.size() && s[i + j] == pattern[j]) ++j;
    if (j == pattern.size()) return true;
  }
  return false;
}

// The first position from `from` on at which `pattern` occurs in `s`, tried
// one after the other, or npos; the empty pattern occurs at `from`.
inline std::size_t Find(const std::string& s, const std::string& pattern, std::size_t from = 0) {
  for (std::size_t i = from; i + pattern.size() <= s.size(); ++i)
    if (s.compare(i, pattern.size(), pattern) == 0) return i;
  return std::string::npos;
}

// The occurrences of `pattern` in `s` that do not overlap, taken from left to
// right; none of the empty pattern.
inline uint64_t Count(const std::string& s, const std::string& pattern) {
  if (pattern.empty()) return 0;
  uint64_t k = 0;
  for (std::size_t i = Find(s, pattern); i != std::string::npos;
       i = Find(s, pattern, i + pattern.size()))
    ++k;
  return k;
}

}  // namespace bkref

#endif  // BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_
