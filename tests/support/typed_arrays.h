// The thirteen element types of the typed arrays, for the unit tests and the
// fuzz targets alike: each type's C routines under one set of names (those of
// basekit::element_traits), the list of them for typed suites, a call for the
// type that a runtime number picks, the routines of each dimension, and what a listing of elements
// must hold (printf's format of each type, the header line, the first difference).
#ifndef BASEKIT_TESTS_SUPPORT_TYPED_ARRAYS_H_
#define BASEKIT_TESTS_SUPPORT_TYPED_ARRAYS_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "basekit/basekit.hpp"

namespace bktypes {

// The routines of element type E (allocate1 ... displayda3, code), with the
// element type and its records as T, D1, D2, D3.
template <class E>
struct Api : basekit::element_traits<E> {
  using T = E;
  using D1 = typename basekit::element_traits<E>::record1;
  using D2 = typename basekit::element_traits<E>::record2;
  using D3 = typename basekit::element_traits<E>::record3;
};

// A list of types, grown one at a time; As<To> is To<the types...>.
template <class... A>
struct TypeList {
  template <class B>
  using Add = TypeList<A..., B>;
  template <template <class...> class To>
  using As = To<A...>;
};

#define BKTYPES_ADD_(t, E) ::Add<Api<E>>
// Api<E> of every element type, in the order of BASEKIT_PTROP_TYPES.
using AllApis = TypeList<> BASEKIT_PTROP_TYPES(BKTYPES_ADD_);
#undef BKTYPES_ADD_

// The number of element types.
#define BKTYPES_ONE_(t, E) +1
inline constexpr int kTypeCount = 0 BASEKIT_PTROP_TYPES(BKTYPES_ONE_);
#undef BKTYPES_ONE_

// Calls f(Api<E>{}) for the n-th element type (from 0, in the order of
// BASEKIT_PTROP_TYPES); nothing when n is out of range.
template <class F>
void WithType(int n, F&& f) {
  int i = 0;
#define BKTYPES_PICK_(t, E) \
  if (i++ == n) return (void)f(Api<E>{});
  BASEKIT_PTROP_TYPES(BKTYPES_PICK_)
#undef BKTYPES_PICK_
}

// The routines of A for arrays of N dimensions, the sizes given as an array
// s[0..N): the pointer P and the record D, allocate, deallocate, display,
// create, destroy, displayda, the sizes a record holds, and whether every
// element of an array is zero.
template <class A, int N>
struct Dim;

template <class A>
struct Dim<A, 1> {
  using T = typename A::T;
  using P = T*;
  using D = typename A::D1;
  static P allocate(const uint64_t* s) { return A::allocate1(static_cast<long double>(s[0])); }
  static void deallocate(P p, const uint64_t*) { A::deallocate1(p); }
  static void display(P p, const uint64_t* s, const char* title) { A::display1(p, s[0], title); }
  static D* create(const uint64_t* s) { return A::create1(s[0]); }
  static void destroy(D* r) { A::destroy1(r); }
  static void displayda(const D* r, const char* title) { A::displayda1(r, title); }
  static std::array<uint64_t, 1> sizes(const D* r) { return {r->x}; }
  static bool zeros(P p, const uint64_t* s) {
    for (uint64_t i = 0; i < s[0]; ++i)
      if (!(p[i] == T(0))) return false;
    return true;
  }
};

template <class A>
struct Dim<A, 2> {
  using P = typename A::T**;
  using D = typename A::D2;
  static P allocate(const uint64_t* s) { return A::allocate2(s[0], s[1]); }
  static void deallocate(P p, const uint64_t* s) { A::deallocate2(p, s[0]); }
  static void display(P p, const uint64_t* s, const char* title) {
    A::display2(p, s[0], s[1], title);
  }
  static D* create(const uint64_t* s) { return A::create2(s[0], s[1]); }
  static void destroy(D* r) { A::destroy2(r); }
  static void displayda(const D* r, const char* title) { A::displayda2(r, title); }
  static std::array<uint64_t, 2> sizes(const D* r) { return {r->x, r->y}; }
  static bool zeros(P p, const uint64_t* s) {
    for (uint64_t i = 0; i < s[0]; ++i)
      if (!Dim<A, 1>::zeros(p[i], s + 1)) return false;
    return true;
  }
};

template <class A>
struct Dim<A, 3> {
  using P = typename A::T***;
  using D = typename A::D3;
  static P allocate(const uint64_t* s) { return A::allocate3(s[0], s[1], s[2]); }
  static void deallocate(P p, const uint64_t* s) { A::deallocate3(p, s[0], s[1]); }
  static void display(P p, const uint64_t* s, const char* title) {
    A::display3(p, s[0], s[1], s[2], title);
  }
  static D* create(const uint64_t* s) { return A::create3(s[0], s[1], s[2]); }
  static void destroy(D* r) { A::destroy3(r); }
  static void displayda(const D* r, const char* title) { A::displayda3(r, title); }
  static std::array<uint64_t, 3> sizes(const D* r) { return {r->x, r->y, r->z}; }
  static bool zeros(P p, const uint64_t* s) {
    for (uint64_t i = 0; i < s[0]; ++i)
      if (!Dim<A, 2>::zeros(p[i], s + 1)) return false;
    return true;
  }
};

// The printf format of an element of type T in a listing.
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

// v as printf writes it with its element format, NUL bytes kept. Not
// reentrant: the text is made in one static block (long double needs some
// 5000 bytes, too many for the small stacks the listing tests run on).
template <class T>
std::string printf_element(T v) {
  static char buf[8192];
  int n;
  if constexpr (sizeof(T) < sizeof(int))
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), static_cast<int>(v));
  else if constexpr (std::is_same_v<T, float>)
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), static_cast<double>(v));
  else
    n = std::snprintf(buf, sizeof buf, printf_format<T>(), v);
  return std::string(buf, static_cast<std::size_t>(n));
}

// The header line of a listing titled `title` (up to its first zero).
inline std::string listing_header(const std::string& title) {
  return "-----------------" + std::string(title.c_str()) + "-----------------\n";
}

// "" when the listings are the same; else where they first differ, with
// the 120 bytes of each from 40 before it.
inline std::string listing_difference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at > 40 ? at - 40 : 0;
  return "listings differ at byte " + std::to_string(at) + "\n  got:  " + got.substr(from, 120) +
         "\n  want: " + want.substr(from, 120);
}

}  // namespace bktypes

#endif  // BASEKIT_TESTS_SUPPORT_TYPED_ARRAYS_H_
