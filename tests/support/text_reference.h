// Plain references for the text routines, shared by the unit tests and the
// fuzz targets: the letter and digit sets spelled out, and a brute-force
// substring search. Header-only; written for clarity, not speed.
#ifndef BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_
#define BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_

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

}  // namespace bkref

#endif  // BASEKIT_TESTS_SUPPORT_TEXT_REFERENCE_H_
