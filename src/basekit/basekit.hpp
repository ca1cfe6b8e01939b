// basekit/basekit.hpp: the C++ interface, a header-only layer over the C
// routines of <basekit/basekit.h> (C++20).
//
// Owning handles. Every array, text and record that a C routine returns has a
// move-only handle that releases it with the library's own routine when it
// goes out of scope: bits (a bit array and its cell count), word (t_binw),
// array<T, N> (a raw typed array and its sizes), descriptor<T, N> (t_<N>D<t>),
// text (a terminated text from str_* or file_*), bytes (a buffer and its
// length, from file_to_string_3), held_text (a descriptor string, t_1Dc),
// dictionary, file_record and duration. Each has get(), release() (which gives
// the pointer up, and with it the duty to release it; read the sizes first),
// reset() and an explicit operator bool; an empty handle releases nothing and
// writes no log line. A handle adopts a pointer only through its explicit
// constructor.
//
// Views and ranges. view() gives a std::span of the cells or elements (1D),
// or a std::string_view of the characters; row(i) / row(i, j) give the rows
// of 2D and 3D arrays, rows() all of them, and a(i), a(i, j), a(i, j, k) an
// element. text, held_text and bytes are contiguous ranges of their
// characters and convert to std::string_view; an empty handle is an empty
// range. Through a const handle nothing can be written: its views, ranges and
// elements are const, and -> shows the record's pointers as pointers to
// const. get() is the C pointer as it is.
//
// Functions. Every function below calls its C routine and returns a handle, a
// value or nothing. Nothing throws and nothing allocates beyond what the C
// routine allocates: a failed call gives an empty handle (or std::nullopt),
// and the log line is the C routine's, as from C. A result that the C routine
// returns without its array (a descriptor with a null da, a word with a null
// v) counts as failed: it is released (destroy_<n>D_<t> then writes its
// deallocate line, as for a C caller) and the handle is empty. An empty handle
// passed as an operand reaches the C routine as a null pointer, with the
// routine's own answer to a null, except where the routine takes no null
// (concat of held texts: an empty result). Text operations take a
// std::string_view and copy nothing; the few whose C routine reads up to a
// terminator take a terminated_text (a C string, which must not be null, a
// std::string, or a text or held_text handle, "" when empty).
//
// Element types of array, descriptor and zeros: the thirteen C types of
// BASEKIT_PTROP_TYPES (char, unsigned char, short, ..., long double).
//
// Threads: as in C, a failure line may be written from any thread, and each
// thread has its own last failure; the destination and the handler (log_scope,
// handler_scope) are process-wide, set before other threads log.
#ifndef BASEKIT_BASEKIT_HPP_
#define BASEKIT_BASEKIT_HPP_

#if !defined(__cplusplus) || \
    (__cplusplus < 202002L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 202002L))
#error "<basekit/basekit.hpp> needs C++20 (-std=c++20; with CMake, link basekit::cxx)"
#else

#include <array>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "basekit/basekit.h"

namespace basekit {

// ---- element types ---------------------------------------------------------

// The C routines and records of the typed arrays of element type T.
template <class T>
struct element_traits;

#define BASEKIT_HPP_ELEMENT_(t, T)                            \
  template <>                                                 \
  struct element_traits<T> {                                  \
    using record1 = t_1D##t;                                  \
    using record2 = t_2D##t;                                  \
    using record3 = t_3D##t;                                  \
    static constexpr const char* code = #t;                   \
    static constexpr auto allocate1 = &::allocate_1D_##t;     \
    static constexpr auto allocate2 = &::allocate_2D_##t;     \
    static constexpr auto allocate3 = &::allocate_3D_##t;     \
    static constexpr auto deallocate1 = &::deallocate_1D_##t; \
    static constexpr auto deallocate2 = &::deallocate_2D_##t; \
    static constexpr auto deallocate3 = &::deallocate_3D_##t; \
    static constexpr auto display1 = &::display_1D_##t;       \
    static constexpr auto display2 = &::display_2D_##t;       \
    static constexpr auto display3 = &::display_3D_##t;       \
    static constexpr auto create1 = &::create_1D_##t;         \
    static constexpr auto create2 = &::create_2D_##t;         \
    static constexpr auto create3 = &::create_3D_##t;         \
    static constexpr auto destroy1 = &::destroy_1D_##t;       \
    static constexpr auto destroy2 = &::destroy_2D_##t;       \
    static constexpr auto destroy3 = &::destroy_3D_##t;       \
    static constexpr auto displayda1 = &::displayda_1D_##t;   \
    static constexpr auto displayda2 = &::displayda_2D_##t;   \
    static constexpr auto displayda3 = &::displayda_3D_##t;   \
  };
BASEKIT_PTROP_TYPES(BASEKIT_HPP_ELEMENT_)
#undef BASEKIT_HPP_ELEMENT_

// One of the thirteen element types.
template <class T>
concept element = requires {
  typename element_traits<T>::record1;
};

namespace detail {

// The routines of one dimension: the raw pointer and the record types, and
// the calls that take the sizes as an array.
template <class T, int N>
struct dim;

template <class T>
struct dim<T, 1> {
  using E = element_traits<T>;
  using pointer = T*;
  using record = typename E::record1;
  using sizes = std::array<uint64_t, 1>;
  static pointer allocate(const sizes& s) noexcept {
    return E::allocate1(static_cast<long double>(s[0]));
  }
  static void deallocate(pointer p, const sizes&) noexcept { E::deallocate1(p); }
  static void display(pointer p, const sizes& s, const char* title) noexcept {
    E::display1(p, s[0], title);
  }
  static record* create(const sizes& s) noexcept { return E::create1(s[0]); }
  static void destroy(record* r) noexcept { E::destroy1(r); }
  static void displayda(const record* r, const char* title) noexcept { E::displayda1(r, title); }
};

template <class T>
struct dim<T, 2> {
  using E = element_traits<T>;
  using pointer = T**;
  using record = typename E::record2;
  using sizes = std::array<uint64_t, 2>;
  static pointer allocate(const sizes& s) noexcept { return E::allocate2(s[0], s[1]); }
  static void deallocate(pointer p, const sizes& s) noexcept { E::deallocate2(p, s[0]); }
  static void display(pointer p, const sizes& s, const char* title) noexcept {
    E::display2(p, s[0], s[1], title);
  }
  static record* create(const sizes& s) noexcept { return E::create2(s[0], s[1]); }
  static void destroy(record* r) noexcept { E::destroy2(r); }
  static void displayda(const record* r, const char* title) noexcept { E::displayda2(r, title); }
};

template <class T>
struct dim<T, 3> {
  using E = element_traits<T>;
  using pointer = T***;
  using record = typename E::record3;
  using sizes = std::array<uint64_t, 3>;
  static pointer allocate(const sizes& s) noexcept { return E::allocate3(s[0], s[1], s[2]); }
  static void deallocate(pointer p, const sizes& s) noexcept { E::deallocate3(p, s[0], s[1]); }
  static void display(pointer p, const sizes& s, const char* title) noexcept {
    E::display3(p, s[0], s[1], s[2], title);
  }
  static record* create(const sizes& s) noexcept { return E::create3(s[0], s[1], s[2]); }
  static void destroy(record* r) noexcept { E::destroy3(r); }
  static void displayda(const record* r, const char* title) noexcept { E::displayda3(r, title); }
};

struct no_size {};

// The owner of P, released by Release{}(p, size) when not null. Size is what
// the handle keeps beside the pointer (a cell count, the sizes of an array).
template <class P, class Size, class Release>
class handle {
 public:
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  ~handle() { reset(); }

  [[nodiscard]] P get() const noexcept { return p_; }
  [[nodiscard]] P release() noexcept {
    P p = p_;
    p_ = nullptr;
    n_ = Size{};
    return p;
  }
  void reset() noexcept {
    if (p_ != nullptr) Release{}(p_, n_);
    p_ = nullptr;
    n_ = Size{};
  }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 protected:
  handle() noexcept = default;
  handle(P p, Size n) noexcept : p_(p), n_(p != nullptr ? n : Size{}) {}
  handle(handle&& o) noexcept : p_(o.p_), n_(o.n_) {
    o.p_ = nullptr;
    o.n_ = Size{};
  }
  handle& operator=(handle&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      n_ = o.n_;
      o.p_ = nullptr;
      o.n_ = Size{};
    }
    return *this;
  }

  P p_ = nullptr;
  [[no_unique_address]] Size n_{};
};

// Release by a routine that takes the pointer alone.
template <auto F>
struct call {
  template <class P, class S>
  void operator()(P p, const S&) const noexcept {
    F(p);
  }
};

template <class T, int N>
struct deallocate {
  void operator()(typename dim<T, N>::pointer p,
                  const typename dim<T, N>::sizes& s) const noexcept {
    dim<T, N>::deallocate(p, s);
  }
};

// A std::string_view of a terminated text; empty for null.
inline std::string_view terminated(const char* s) noexcept {
  return s != nullptr ? std::string_view(s) : std::string_view();
}

// The start of a view, never null (a C routine given a length reads nothing
// of an empty one, yet some take their pointer as not null).
inline const char* start(std::string_view s) noexcept {
  return s.data() != nullptr ? s.data() : "";
}

// ---- const access --------------------------------------------------------------

// The fields of a record as -> shows them through a const handle: a copy in
// which every pointer is one to const, so that nothing is written through it.
template <class T, int N>
struct readonly_record;
template <class T>
struct readonly_record<T, 1> {
  explicit readonly_record(const typename dim<T, 1>::record& r) noexcept : da(r.da), x(r.x) {}
  const T* da;
  uint64_t x;
};
template <class T>
struct readonly_record<T, 2> {
  explicit readonly_record(const typename dim<T, 2>::record& r) noexcept
      : da(r.da), x(r.x), y(r.y) {}
  const T* const* da;
  uint64_t x, y;
};
template <class T>
struct readonly_record<T, 3> {
  explicit readonly_record(const typename dim<T, 3>::record& r) noexcept
      : da(r.da), x(r.x), y(r.y), z(r.z) {}
  const T* const* const* da;
  uint64_t x, y, z;
};
struct readonly_word {
  explicit readonly_word(const t_binw& w) noexcept : v(w.v), l(w.l) {}
  const t_bit* v;
  uint64_t l;
};
struct readonly_time {
  explicit readonly_time(const t_time& t) noexcept
      : yea(t.yea), mon(t.mon), day(t.day), hou(t.hou), min(t.min), sec(t.sec) {}
  const double *yea, *mon, *day, *hou, *min, *sec;
};

// What -> of a const handle returns: those fields, alive until the end of
// the expression.
template <class Fields>
class readonly_arrow {
 public:
  template <class R>
  explicit readonly_arrow(const R* r) noexcept : f_(*r) {}
  const Fields* operator->() const noexcept { return &f_; }

 private:
  const Fields f_;
};

// The owner of a record R, released by Release(r). -> reaches the fields; a
// const handle reads them as Fields shows them (by default as const R: the
// fields themselves are not written).
template <class R, auto Release, class Fields = void>
class record_handle : public handle<R*, no_size, call<Release> > {
  using base = handle<R*, no_size, call<Release> >;

 protected:
  using base::p_;

 public:
  record_handle() noexcept = default;
  explicit record_handle(R* p) noexcept : base(p, {}) {}
  R* operator->() noexcept { return p_; }
  auto operator->() const noexcept {
    if constexpr (std::is_void_v<Fields>)
      return static_cast<const R*>(p_);
    else
      return readonly_arrow<Fields>(p_);
  }
};

// ---- ranges ----------------------------------------------------------------------

// The rows of a 2D or 3D array, a sized forward range of spans of U: n rows,
// row k p[k] of y elements (2D) or p[k / y][k % y] of z elements (3D). Its
// iterators hold what they need: they outlive the range.
template <class U, int N>
class rows_of {
  using pointer = std::conditional_t<N == 2, U* const*, U* const* const*>;

 public:
  class iterator {
   public:
    using value_type = std::span<U>;
    using difference_type = std::ptrdiff_t;
    iterator() noexcept = default;
    iterator(pointer p, uint64_t k, uint64_t y, uint64_t z) noexcept : p_(p), k_(k), y_(y), z_(z) {}
    std::span<U> operator*() const noexcept {
      if constexpr (N == 2)
        return {p_[k_], y_};
      else
        return {p_[k_ / y_][k_ % y_], z_};
    }
    iterator& operator++() noexcept {
      ++k_;
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator old = *this;
      ++k_;
      return old;
    }
    bool operator==(const iterator& o) const noexcept { return k_ == o.k_; }

   private:
    pointer p_ = nullptr;
    uint64_t k_ = 0, y_ = 0, z_ = 0;
  };

  rows_of(pointer p, uint64_t n, uint64_t y, uint64_t z) noexcept
      : first_(p, 0, y, z), last_(p, n, y, z), n_(n) {}
  iterator begin() const noexcept { return first_; }
  iterator end() const noexcept { return last_; }
  uint64_t size() const noexcept { return n_; }

 private:
  iterator first_, last_;
  uint64_t n_;
};

// The elements of a typed array of N dimensions, for a handle H that gives
// origin() (the raw array, or null) and the sizes x(), y(), z(). A const
// handle gives const elements. Indices are not checked (i < x, j < y, k < z).
template <class H, class T, int N>
class elements {
 public:
  // The elements of a 1D array (none when it is null).
  std::span<T> view() noexcept requires(N == 1) { return all<T>(); }
  std::span<const T> view() const noexcept requires(N == 1) { return all<const T>(); }
  // Row i of a 2D array, row j of plane i of a 3D one.
  std::span<T> row(uint64_t i) noexcept requires(N == 2) { return one<T>(i, 0); }
  std::span<const T> row(uint64_t i) const noexcept requires(N == 2) { return one<const T>(i, 0); }
  std::span<T> row(uint64_t i, uint64_t j) noexcept requires(N == 3) { return one<T>(i, j); }
  std::span<const T> row(uint64_t i, uint64_t j) const noexcept requires(N == 3) {
    return one<const T>(i, j);
  }
  // Every row in order (of a 3D array, plane after plane): a range of spans.
  auto rows() noexcept requires(N >= 2) { return every<T>(); }
  auto rows() const noexcept requires(N >= 2) { return every<const T>(); }
  // Element i, (i, j) or (i, j, k).
  T& operator()(uint64_t i) noexcept requires(N == 1) { return self().origin()[i]; }
  const T& operator()(uint64_t i) const noexcept requires(N == 1) { return self().origin()[i]; }
  T& operator()(uint64_t i, uint64_t j) noexcept requires(N == 2) { return one<T>(i, 0)[j]; }
  const T& operator()(uint64_t i, uint64_t j) const noexcept requires(N == 2) {
    return one<const T>(i, 0)[j];
  }
  T& operator()(uint64_t i, uint64_t j, uint64_t k) noexcept requires(N == 3) {
    return one<T>(i, j)[k];
  }
  const T& operator()(uint64_t i, uint64_t j, uint64_t k) const noexcept requires(N == 3) {
    return one<const T>(i, j)[k];
  }

 private:
  const H& self() const noexcept { return static_cast<const H&>(*this); }
  template <class U>
  std::span<U> all() const noexcept {
    if (self().origin() == nullptr) return {};
    return {self().origin(), self().x()};
  }
  template <class U>
  std::span<U> one(uint64_t i, uint64_t j) const noexcept {
    if constexpr (N == 2)
      return {self().origin()[i], self().y()};
    else
      return {self().origin()[i][j], self().z()};
  }
  template <class U>
  rows_of<U, N> every() const noexcept {
    if constexpr (N == 2)
      return {self().origin(), self().x(), self().y(), 0};
    else
      return {self().origin(), self().x() * self().y(), self().y(), self().z()};
  }
};

// The characters of a handle H that gives data() (null when empty) and
// size(): a contiguous range, a std::string_view (empty for an empty handle).
template <class H>
class characters {
 public:
  char* begin() noexcept { return self().data(); }
  char* end() noexcept { return self().data() + self().size(); }
  const char* begin() const noexcept { return self().data(); }
  const char* end() const noexcept { return self().data() + self().size(); }
  std::string_view view() const noexcept { return {self().data(), self().size()}; }
  operator std::string_view() const noexcept { return view(); }

 private:
  H& self() noexcept { return static_cast<H&>(*this); }
  const H& self() const noexcept { return static_cast<const H&>(*this); }
};

}  // namespace detail

// ---- handles -----------------------------------------------------------------

// A bit array (crypt.h) and its cell count.
class bits : public detail::handle<t_bit*, uint64_t, detail::call<&::bit_destroy> > {
 public:
  bits() noexcept = default;
  explicit bits(t_bit* p, uint64_t n) noexcept : handle(p, n) {}
  uint64_t size() const noexcept { return n_; }
  std::span<t_bit> view() noexcept { return {p_, n_}; }
  std::span<const t_bit> view() const noexcept { return {p_, n_}; }
};

// A binary word (t_binw): a bit array with its length.
class word : public detail::record_handle<t_binw, &::binw_destroy, detail::readonly_word> {
 public:
  using record_handle::record_handle;
  // The cell count l; 0 when empty.
  uint64_t size() const noexcept { return p_ != nullptr ? p_->l : 0; }
  // The cells (none when v is null).
  std::span<t_bit> view() noexcept { return cells(); }
  std::span<const t_bit> view() const noexcept { return cells(); }

 private:
  std::span<t_bit> cells() const noexcept {
    if (p_ == nullptr || p_->v == nullptr) return {};
    return {p_->v, p_->l};
  }
};

// A raw typed array of N dimensions (ptrop.h) and its sizes x[, y[, z]].
template <element T, int N>
requires(N >= 1 && N <= 3) class array
    : public detail::handle<typename detail::dim<T, N>::pointer, typename detail::dim<T, N>::sizes,
                            detail::deallocate<T, N> >,
      public detail::elements<array<T, N>, T, N> {
  using base = detail::handle<typename detail::dim<T, N>::pointer,
                              typename detail::dim<T, N>::sizes, detail::deallocate<T, N> >;
  using base::n_;
  using base::p_;
  friend class detail::elements<array, T, N>;

 public:
  using pointer = typename detail::dim<T, N>::pointer;
  using sizes_type = typename detail::dim<T, N>::sizes;

  array() noexcept = default;
  explicit array(pointer p, const sizes_type& s) noexcept : base(p, s) {}

  const sizes_type& sizes() const noexcept { return n_; }
  uint64_t x() const noexcept { return n_[0]; }
  uint64_t y() const noexcept requires(N >= 2) { return n_[1]; }
  uint64_t z() const noexcept requires(N == 3) { return n_[2]; }
  uint64_t size() const noexcept requires(N == 1) { return n_[0]; }

 private:
  pointer origin() const noexcept { return p_; }
};

// A descriptor record t_<N>D<t> (ptrop.h), which owns its array; its sizes
// are those of the record.
template <element T, int N>
requires(N >= 1 && N <= 3) class descriptor
    : public detail::record_handle<typename detail::dim<T, N>::record, &detail::dim<T, N>::destroy,
                                   detail::readonly_record<T, N> >,
      public detail::elements<descriptor<T, N>, T, N> {
  using base = detail::record_handle<typename detail::dim<T, N>::record,
                                     &detail::dim<T, N>::destroy, detail::readonly_record<T, N> >;
  using base::p_;
  friend class detail::elements<descriptor, T, N>;

 public:
  using record = typename detail::dim<T, N>::record;
  using base::base;

  uint64_t x() const noexcept { return p_ != nullptr ? p_->x : 0; }
  uint64_t y() const noexcept requires(N >= 2) { return p_ != nullptr ? p_->y : 0; }
  uint64_t z() const noexcept requires(N == 3) { return p_ != nullptr ? p_->z : 0; }
  uint64_t size() const noexcept requires(N == 1) { return x(); }

 private:
  typename detail::dim<T, N>::pointer origin() const noexcept {
    return p_ != nullptr ? p_->da : nullptr;
  }
};

// A terminated text from str_* or file_* (released with deallocate_1D_c): its
// characters up to the terminator are a contiguous range (size() counts them).
class text : public detail::handle<char*, detail::no_size, detail::call<&::deallocate_1D_c> >,
             public detail::characters<text> {
 public:
  text() noexcept = default;
  explicit text(char* p) noexcept : handle(p, {}) {}
  const char* c_str() const noexcept { return p_; }
  char* data() noexcept { return p_; }
  const char* data() const noexcept { return p_; }
  uint64_t size() const noexcept { return detail::terminated(p_).size(); }
};

// A buffer and its length (file_to_string_3): zeros are characters like any
// other and no terminator follows.
class bytes : public detail::handle<char*, uint64_t, detail::call<&::deallocate_1D_c> >,
              public detail::characters<bytes> {
 public:
  bytes() noexcept = default;
  explicit bytes(char* p, uint64_t n) noexcept : handle(p, n) {}
  char* data() noexcept { return p_; }
  const char* data() const noexcept { return p_; }
  uint64_t size() const noexcept { return n_; }
};

// A descriptor string (t_1Dc, str.h): a text in a room of x characters, the
// terminator's place included. The range is the text, up to its terminator.
class held_text
    : public detail::record_handle<t_1Dc, &::destroy_1D_c, detail::readonly_record<char, 1> >,
      public detail::characters<held_text> {
 public:
  using record_handle::record_handle;
  const char* c_str() const noexcept { return data(); }
  char* data() noexcept { return p_ != nullptr ? p_->da : nullptr; }
  const char* data() const noexcept { return p_ != nullptr ? p_->da : nullptr; }
  uint64_t size() const noexcept { return detail::terminated(data()).size(); }
  // The room x; 0 when empty.
  uint64_t room() const noexcept { return p_ != nullptr ? p_->x : 0; }
};

// The twelve character sets (dictionnary.h); see also chars().
class dictionary : public detail::record_handle<t_dictionnary, &::dictionnary_destroy> {
 public:
  using record_handle::record_handle;
};

// A file record (file.h): path, content and length, taken when it was built.
class file_record : public detail::record_handle<t_file, &::file_destroy> {
 public:
  using record_handle::record_handle;
  std::string_view path() const noexcept { return detail::terminated(p_ ? p_->p : nullptr); }
  // The content up to its first zero character (the whole file when it holds
  // none); size() is the length the record took.
  std::string_view content() const noexcept { return detail::terminated(p_ ? p_->s : nullptr); }
  uint64_t size() const noexcept { return p_ != nullptr ? p_->l : 0; }
};

// A duration (t_time, tim.h).
class duration
    : public detail::record_handle<t_time, &::time_destroy_structure, detail::readonly_time> {
 public:
  using record_handle::record_handle;
  // The quantities of the split, each NaN when the handle or its array is
  // missing. seconds() is the field (0-59 after a split); basekit::seconds(d)
  // is the total.
  double years() const noexcept { return field(&t_time::yea); }
  double months() const noexcept { return field(&t_time::mon); }
  double days() const noexcept { return field(&t_time::day); }
  double hours() const noexcept { return field(&t_time::hou); }
  double minutes() const noexcept { return field(&t_time::min); }
  double seconds() const noexcept { return field(&t_time::sec); }

 private:
  double field(double* t_time::*f) const noexcept {
    if (p_ == nullptr || p_->*f == nullptr) return std::numeric_limits<double>::quiet_NaN();
    return *(p_->*f);
  }
};

// ---- logger: where failures go ---------------------------------------------------

// The calling thread's last failure since it was cleared, or null
// (logger_last_failure); clear_failure forgets it (logger_clear_failure).
// Clear, call, look: a success leaves it alone.
inline const t_failure* last_failure() noexcept { return ::logger_last_failure(); }
inline void clear_failure() noexcept { ::logger_clear_failure(); }

// While alive, the log goes to a destination of its own: ./logger.txt (or
// what BASEKIT_LOG names) as logger_on makes it, a file (logger_to_path), or
// a stream the caller owns (logger_to_stream). The destination it found is
// set aside, neither closed nor written, and put back when it ends, so
// scopes nest: an inner one closes what it opened (a caller's stream is
// flushed, never closed) and the outer one goes on. A file that cannot be
// opened leaves the log where it was: is_open() is then false and errno
// tells why.
class log_scope {
 public:
  log_scope() noexcept : outer_(::logger_detach()) { ::logger_on(); }
  explicit log_scope(const char* path, bool append = false) noexcept : outer_(::logger_detach()) {
    if (::logger_to_path(path, append ? 1 : 0) != 0) {
      const int error = errno;
      ::logger_attach(outer_);
      errno = error;
      own_ = false;
    }
  }
  explicit log_scope(FILE* stream) noexcept : outer_(::logger_detach()) {
    ::logger_to_stream(stream);
  }
  ~log_scope() {
    if (own_) ::logger_attach(outer_);
  }
  log_scope(const log_scope&) = delete;
  log_scope& operator=(const log_scope&) = delete;
  // Whether the scope's destination is the log.
  bool is_open() const noexcept { return own_ && ::logger != nullptr; }

 private:
  t_log_destination outer_;
  bool own_ = true;
};

// While alive, fn(const t_failure&) is the handler of failure lines
// (logger_set_handler); the handler it found is put back when it ends. fn is
// kept inside the scope (any callable, nothing allocated) and must not
// throw: an exception from it ends the program. Set before other threads
// log, as the handler is process-wide.
template <class F>
requires std::invocable<F&, const t_failure&>
class handler_scope {
 public:
  explicit handler_scope(F fn) noexcept(std::is_nothrow_move_constructible_v<F>)
      : fn_(std::move(fn)) {
    outer_ = ::logger_get_handler(&outer_ctx_);
    ::logger_set_handler(&handler_scope::call, this);
  }
  ~handler_scope() { ::logger_set_handler(outer_, outer_ctx_); }
  handler_scope(const handler_scope&) = delete;
  handler_scope& operator=(const handler_scope&) = delete;

 private:
  static void call(const t_failure* f, void* ctx) noexcept {
    static_cast<handler_scope*>(ctx)->fn_(*f);
  }
  F fn_;
  t_failure_handler outer_ = nullptr;
  void* outer_ctx_ = nullptr;
};

// ---- crypt: bit arrays and words -----------------------------------------------

// n cells, all 0 (bit_create) or each rand() % 2 (bit_create_random).
[[nodiscard]] inline bits zero_bits(uint64_t n) noexcept { return bits(::bit_create(n), n); }
[[nodiscard]] inline bits random_bits(uint64_t n) noexcept {
  return bits(::bit_create_random(n), n);
}

// The 64 two's-complement cells of x (dec_to_bin); the cells of the
// characters of s, 64 each (str_to_bin).
[[nodiscard]] inline bits dec_to_bin(int64_t x) noexcept {
  uint64_t l = 0;
  t_bit* p = ::dec_to_bin(x, &l);
  return bits(p, l);
}
[[nodiscard]] inline bits str_to_bin(std::string_view s) noexcept {
  uint64_t l = 0;
  t_bit* p = ::str_to_bin(detail::start(s), s.size(), &l);
  return bits(p, l);
}

// The value of the cells (bin_to_dec); 0 for none.
inline int64_t bin_to_dec(std::span<const t_bit> b) noexcept {
  return ::bin_to_dec(b.data(), b.size());
}
inline int64_t bin_to_dec(const bits& b) noexcept { return ::bin_to_dec(b.get(), b.size()); }
inline int64_t bin_to_dec(const word& w) noexcept { return w ? ::bin_to_dec(w->v, w->l) : 0; }

// cmp_ui: 1, -1 or 0.
inline int compare(uint64_t x, uint64_t y) noexcept { return ::cmp_ui(x, y); }

// The full adder's {sum, carry} (bit_add_single).
[[nodiscard]] inline bits full_add(t_bit a, t_bit b, t_bit r) noexcept {
  return bits(::bit_add_single(a, b, r), 2);
}

// a + b, of the larger size (bit_add).
[[nodiscard]] inline bits add(const bits& a, const bits& b) noexcept {
  return bits(::bit_add(a.get(), a.size(), b.get(), b.size()),
              a.size() > b.size() ? a.size() : b.size());
}
// NOT (bit_not), of b's size.
[[nodiscard]] inline bits invert(const bits& b) noexcept {
  return bits(::bit_not(b.get(), b.size()), b.size());
}
// The two's complement in 64 cells (bit_1_complement).
[[nodiscard]] inline bits negate(const bits& b) noexcept {
  return bits(::bit_1_complement(b.get(), b.size()), static_cast<uint64_t>(BIT));
}
// n cells: the first min(n, offset) of b, the rest 0 (bit_z_fill).
[[nodiscard]] inline bits zero_fill(const bits& b, uint64_t n, uint64_t offset) noexcept {
  return bits(::bit_z_fill(b.get(), n, offset), n);
}

namespace detail {
// A word whose cells could not be made is released: the result is empty.
inline word whole(t_binw* w) noexcept {
  if (w != nullptr && w->v == nullptr) {
    ::binw_destroy(w);
    w = nullptr;
  }
  return word(w);
}
}  // namespace detail

// A word of no cells, v null (binw_create_empty); n zero cells (binw_create);
// n random cells (binw_create_random).
[[nodiscard]] inline word empty_word() noexcept { return word(::binw_create_empty()); }
[[nodiscard]] inline word zero_word(uint64_t n) noexcept { return word(::binw_create(n)); }
[[nodiscard]] inline word random_word(uint64_t n) noexcept {
  return detail::whole(::binw_create_random(n));
}
// Words of dec_to_bin(x) and str_to_bin(s).
[[nodiscard]] inline word dec_to_binw(int64_t x) noexcept {
  return detail::whole(::dec_to_binw(x));
}
[[nodiscard]] inline word str_to_binw(std::string_view s) noexcept {
  return detail::whole(::str_to_binw(detail::start(s), s.size()));
}
// binw_add, binw_not, binw_1_complement, binw_z_fill.
[[nodiscard]] inline word add(const word& a, const word& b) noexcept {
  return detail::whole(::binw_add(a.get(), b.get()));
}
[[nodiscard]] inline word invert(const word& b) noexcept {
  return detail::whole(::binw_not(b.get()));
}
[[nodiscard]] inline word negate(const word& b) noexcept {
  return detail::whole(::binw_1_complement(b.get()));
}
[[nodiscard]] inline word zero_fill(const word& b, uint64_t offset) noexcept {
  return detail::whole(::binw_z_fill(b.get(), offset));
}

// Prints a newline and the cells, cell 0 first (bit_display, binw_display).
inline void display(const bits& b) noexcept { ::bit_display(b.get(), b.size()); }
inline void display(const word& w) noexcept { ::binw_display(w.get()); }

// ---- ptrop: typed arrays -----------------------------------------------------------

// A new zero array of x [by y [by z]] elements (allocate_<N>D_<t>).
template <element T>
[[nodiscard]] array<T, 1> zeros(uint64_t x) noexcept {
  const std::array<uint64_t, 1> s{x};
  return array<T, 1>(detail::dim<T, 1>::allocate(s), s);
}
template <element T>
[[nodiscard]] array<T, 2> zeros(uint64_t x, uint64_t y) noexcept {
  const std::array<uint64_t, 2> s{x, y};
  return array<T, 2>(detail::dim<T, 2>::allocate(s), s);
}
template <element T>
[[nodiscard]] array<T, 3> zeros(uint64_t x, uint64_t y, uint64_t z) noexcept {
  const std::array<uint64_t, 3> s{x, y, z};
  return array<T, 3>(detail::dim<T, 3>::allocate(s), s);
}

namespace detail {
// A record without its array is released (its deallocate line written):
// the result is empty.
template <class T, int N>
descriptor<T, N> whole(typename dim<T, N>::record* r) noexcept {
  if (r != nullptr && r->da == nullptr) {
    dim<T, N>::destroy(r);
    r = nullptr;
  }
  return descriptor<T, N>(r);
}
}  // namespace detail

// A new descriptor of a zero array of x [by y [by z]] (create_<N>D_<t>).
template <element T>
[[nodiscard]] descriptor<T, 1> zeros_descriptor(uint64_t x) noexcept {
  return detail::whole<T, 1>(detail::dim<T, 1>::create({x}));
}
template <element T>
[[nodiscard]] descriptor<T, 2> zeros_descriptor(uint64_t x, uint64_t y) noexcept {
  return detail::whole<T, 2>(detail::dim<T, 2>::create({x, y}));
}
template <element T>
[[nodiscard]] descriptor<T, 3> zeros_descriptor(uint64_t x, uint64_t y, uint64_t z) noexcept {
  return detail::whole<T, 3>(detail::dim<T, 3>::create({x, y, z}));
}

// Lists the array on standard output under title (display_<N>D_<t>,
// displayda_<N>D_<t>).
template <element T, int N>
void display(const array<T, N>& a, const char* title) noexcept {
  detail::dim<T, N>::display(a.get(), a.sizes(), title);
}
template <element T, int N>
void display(const descriptor<T, N>& d, const char* title) noexcept {
  detail::dim<T, N>::displayda(d.get(), title);
}

// ---- str: texts and descriptor strings ---------------------------------------------

// Measures, searches and counts over a view, with no copy: any
// std::string_view, literal or std::string, and the text, held_text and bytes
// handles (an empty one is the empty view). Zeros inside a view are
// characters like any other. Over a terminated text each answers as the C
// routine of that text (str_length, str_search, str_count_occurrence, ...).
//
// length: the size. find: the index of the first occurrence of pattern, or
// nullopt; the empty pattern is found at 0 (str_find_n). search: whether
// pattern occurs, false for the empty pattern as for str_search. count: the
// characters equal to c (str_count_occurrence_n), or the non-overlapping
// occurrences of pattern, left to right, 0 for the empty pattern
// (str_count_pattern_n). count_alpha, count_numeric: the letters and the
// digits (str_count_alpha_n, str_count_numeric_n). is_alpha, is_numeric of a
// view: whether every character is one (true for the empty view). is_in:
// whether c is one of the characters of list.
inline uint64_t length(std::string_view s) noexcept { return s.size(); }
inline std::optional<std::size_t> find(std::string_view s, std::string_view pattern) noexcept {
  const int64_t k =
      ::str_find_n(detail::start(s), s.size(), detail::start(pattern), pattern.size());
  if (k < 0) return std::nullopt;
  return static_cast<std::size_t>(k);
}
inline bool search(std::string_view s, std::string_view pattern) noexcept {
  return !pattern.empty() && find(s, pattern).has_value();
}
inline uint64_t count(std::string_view s, char c) noexcept {
  return ::str_count_occurrence_n(detail::start(s), s.size(), c);
}
inline uint64_t count(std::string_view s, std::string_view pattern) noexcept {
  return ::str_count_pattern_n(detail::start(s), s.size(), detail::start(pattern), pattern.size());
}
inline uint64_t count_alpha(std::string_view s) noexcept {
  return ::str_count_alpha_n(detail::start(s), s.size());
}
inline uint64_t count_numeric(std::string_view s) noexcept {
  return ::str_count_numeric_n(detail::start(s), s.size());
}
inline bool is_alpha(char c) noexcept { return ::is_alpha(c) != 0; }
inline bool is_numeric(char c) noexcept { return ::is_numeric(c) != 0; }
inline bool is_alpha(std::string_view s) noexcept { return count_alpha(s) == s.size(); }
inline bool is_numeric(std::string_view s) noexcept { return count_numeric(s) == s.size(); }
inline bool is_in(char c, std::string_view list) noexcept {
  return find(list, std::string_view(&c, 1)).has_value();
}

// A terminated text, for the routines that read up to a terminator and so
// take no view (str_extract, str_concat_const, strda_copy): a C string, a
// std::string, or the text of a text or held_text handle ("" for an empty
// one, so that no null is passed on). A C string must not be null, as in C.
class terminated_text {
 public:
  terminated_text(const char* s) noexcept : s_(s) {}
  terminated_text(const std::string& s) noexcept : s_(s.c_str()) {}
  terminated_text(const text& t) noexcept : s_(t ? t.c_str() : "") {}
  terminated_text(const held_text& t) noexcept : s_(t.c_str() != nullptr ? t.c_str() : "") {}
  const char* c_str() const noexcept { return s_; }

 private:
  const char* s_;
};

// A new copy of s (str_copy), of the characters of a view, zeros included
// (str_copy_tab); s1 then s2 (str_concat_const); what lies between start and
// end (str_extract).
[[nodiscard]] inline text copy(const char* s) noexcept { return text(::str_copy(s)); }
[[nodiscard]] inline text copy(std::string_view s) noexcept {
  return text(::str_copy_tab(detail::start(s), s.size()));
}
[[nodiscard]] inline text concat(terminated_text s1, terminated_text s2) noexcept {
  return text(::str_concat_const(s1.c_str(), s2.c_str()));
}
[[nodiscard]] inline text extract(terminated_text s, char start, char end) noexcept {
  return text(::str_extract(s.c_str(), start, end));
}

// A new descriptor string holding s (strda_copy); s1's text then s2's
// (strda_concat), or an empty handle, with no line, when either is empty.
[[nodiscard]] inline held_text hold(terminated_text s) noexcept {
  return held_text(::strda_copy(s.c_str()));
}
[[nodiscard]] inline held_text concat(const held_text& s1, const held_text& s2) noexcept {
  if (!s1 || !s2) return held_text();
  return held_text(::strda_concat(s1.get(), s2.get()));
}
// Overwrites the text of s when it fits, else logs the refusal (strda_replace,
// strda_replace_tab for a view, zeros included).
inline void replace(held_text& s, const char* t) noexcept { ::strda_replace(s.get(), t); }
inline void replace(held_text& s, std::string_view t) noexcept {
  ::strda_replace_tab(s.get(), detail::start(t), t.size());
}

// ---- dictionnary -------------------------------------------------------------------

// The twelve sets (dictionnary_create).
[[nodiscard]] inline dictionary make_dictionary() noexcept {
  return dictionary(::dictionnary_create());
}

// Every character a descriptor string has room for, its terminator left out:
// for a set of the dictionary, the whole set (ascii and asciie included, zero
// first). Empty for a null record or array or a room of 0.
inline std::string_view chars(const t_1Dc* s) noexcept {
  if (s == nullptr || s->da == nullptr || s->x == 0) return {};
  return {s->da, s->x - 1};
}

// ---- file ---------------------------------------------------------------------------

// The file at path as a terminated text, read in one pass (file_to_string_2);
// as a buffer and its length (file_to_string_3; a file that cannot be read
// gives an empty handle, after file_open's line, and an empty file a buffer
// of length 0: read_bytes clears the thread's last failure to tell them
// apart); as a record (file_create).
[[nodiscard]] inline text read_file(const char* path) noexcept {
  return text(::file_to_string_2(path));
}
[[nodiscard]] inline bytes read_bytes(const char* path) noexcept {
  uint64_t l = 0;
  ::logger_clear_failure();
  char* p = ::file_to_string_3(path, &l);
  if (p != nullptr && l == 0 && ::logger_last_failure() != nullptr) {
    ::deallocate_1D_c(p);
    p = nullptr;
  }
  return bytes(p, l);
}
[[nodiscard]] inline file_record read_record(const char* path) noexcept {
  return file_record(::file_create(path));
}
// file_count_line, file_length, file_count_occurrence: 0 when the file cannot
// be opened or read (after their lines).
inline uint64_t count_lines(const char* path) noexcept { return ::file_count_line(path); }
inline uint64_t count_chars(const char* path) noexcept { return ::file_length(path); }
inline uint64_t count_in_file(const char* path, char c) noexcept {
  return ::file_count_occurrence(path, c);
}

// ---- io -----------------------------------------------------------------------------

// One line of standard input into buffer, its newline dropped (read_stdin):
// the characters before its first zero, or nullopt at end of input, on a read
// error or for an empty buffer.
inline std::optional<std::string_view> read_line(std::span<char> buffer) noexcept {
  uint64_t n = buffer.size();
  if (::read_stdin(buffer.data(), &n) != 1) return std::nullopt;
  return std::string_view(buffer.data());
}

// ---- tim ----------------------------------------------------------------------------

// A new zero duration (time_create_structure), or one holding the split of
// seconds (time_format).
[[nodiscard]] inline duration make_duration() noexcept {
  return duration(::time_create_structure());
}
[[nodiscard]] inline duration make_duration(double seconds) noexcept {
  t_time* t = ::time_create_structure();
  if (t != nullptr) ::time_format(seconds, t);
  return duration(t);
}
// The same of any std::chrono::duration, in seconds.
template <class Rep, class Period>
[[nodiscard]] duration make_duration(std::chrono::duration<Rep, Period> t) noexcept {
  return make_duration(std::chrono::duration<double>(t).count());
}
// Overwrites d with the split of seconds (time_format).
inline void format(duration& d, double seconds) noexcept { ::time_format(seconds, d.get()); }
template <class Rep, class Period>
void format(duration& d, std::chrono::duration<Rep, Period> t) noexcept {
  format(d, std::chrono::duration<double>(t).count());
}
// The total in seconds, -1 after its line for an empty d (time_second); as a
// std::chrono::duration (to_chrono).
inline double seconds(const duration& d) noexcept { return ::time_second(d.get()); }
inline std::chrono::duration<double> to_chrono(const duration& d) noexcept {
  return std::chrono::duration<double>(seconds(d));
}
// d1 + d2 (time_add); d1 - d2, floored at zero (time_sub).
[[nodiscard]] inline duration add(const duration& d1, const duration& d2) noexcept {
  return duration(::time_add(d1.get(), d2.get()));
}
[[nodiscard]] inline duration sub(const duration& d1, const duration& d2) noexcept {
  return duration(::time_sub(d1.get(), d2.get()));
}
// The box on standard output (time_display).
inline void display(const duration& d) noexcept { ::time_display(d.get()); }

}  // namespace basekit

#endif  // C++20
#endif  // BASEKIT_BASEKIT_HPP_
