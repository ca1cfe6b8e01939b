// Listings of the typed arrays: display_<n>D_<t> and displayda_<n>D_<t> of
// fuzzed shapes, titles and element bytes write exactly what the printf
// formats of the element types give. Also checks that fresh arrays are zero,
// and allocate_1D_<t> of fuzzed counts.
//
// Input: type, dimension and raw/descriptor choice, three sizes (0..8), the
// title, a count (10 bytes of a long double), then the elements' bytes
// (sizeof(T) each; 10 for long double).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "basekit/ptrop.h"
#include "fuzz_support.h"
#include "listing_reference.h"

namespace {

std::string index_prefix(const char* tag, uint64_t i) {
  return std::string(tag) + "[" + std::to_string(i) + "]";
}

// allocate_1D_<t> of a fuzzed extended-precision count (every bit pattern of
// the 80-bit format, invalid encodings included): a whole count >= 0 gives a
// zero block of that many elements (checked up to 2^16); a negative, NaN or
// fractional count its line with errno as it was; a count past PTRDIFF_MAX
// bytes its line with ENOMEM. Nothing else is written.
template <class A>
void check_count(long double n) {
  using T = typename A::T;
  constexpr long double kMax = static_cast<long double>(PTRDIFF_MAX / sizeof(T));
  const bool whole = n >= 0 && n <= kMax && n == std::trunc(n);
  if (whole && n > 65536) return;  // a real allocation of that size
  const long mark = bkfuzz::LogMark();
  errno = EDOM;
  T* p = A::allocate1(n);
  const std::string got = bkfuzz::LogSince(mark);
  if (whole) {
    BKFUZZ_CHECK(p != nullptr && got.empty(), "allocate_1D of a whole count");
    const auto count = static_cast<uint64_t>(n);
    for (uint64_t i = 0; i < count; ++i) BKFUZZ_CHECK(p[i] == T(0), "a fresh element is not zero");
    A::deallocate1(p);
    return;
  }
  BKFUZZ_CHECK(p == nullptr, "allocate_1D of a refused count");
  const int err = n > kMax ? ENOMEM : EDOM;
  char want[128];
  std::snprintf(want, sizeof want, "allocate::allocate_1D_%s -> %s\n", A::code, std::strerror(err));
  BKFUZZ_CHECK(got == want, "log: " + got);
}

template <class A>
void run(bkfuzz::Input& in, int dim, bool descriptor) {
  using T = typename A::T;
  const uint64_t x = in.u8() % 9, y = in.u8() % 9, z = in.u8() % 9;
  // Titles are short, or (code 255) longer than any output block.
  const uint8_t title_code = in.u8();
  const std::string title =
      title_code == 255 ? std::string(70000, 'T') + in.bytes(3) : in.bytes(title_code % 24);
  {
    long double n = 0;
    const std::string b = in.bytes(10);
    std::memcpy(&n, b.data(), b.size());
    check_count<A>(n);
  }
  const char* tag = descriptor ? "da" : "p";
  std::string want = bkfuzz::listing_header(title);
  std::string got;
  if (dim == 1) {
    typename A::D1* s = descriptor ? A::create1(x) : nullptr;
    T* p = descriptor ? s->da : A::allocate1(static_cast<long double>(x));
    BKFUZZ_CHECK(p != nullptr, A::code);
    bkfuzz::fill_row(in, p, x, tag, want);
    bkfuzz::StdoutBegin();
    descriptor ? A::displayda1(s, title.c_str()) : A::display1(p, x, title.c_str());
    got = bkfuzz::StdoutEnd();
    descriptor ? A::destroy1(s) : A::deallocate1(p);
  } else if (dim == 2) {
    typename A::D2* s = descriptor ? A::create2(x, y) : nullptr;
    T** p = descriptor ? s->da : A::allocate2(x, y);
    BKFUZZ_CHECK(p != nullptr, A::code);
    for (uint64_t i = 0; i < x; ++i) bkfuzz::fill_row(in, p[i], y, index_prefix(tag, i), want);
    bkfuzz::StdoutBegin();
    descriptor ? A::displayda2(s, title.c_str()) : A::display2(p, x, y, title.c_str());
    got = bkfuzz::StdoutEnd();
    descriptor ? A::destroy2(s) : A::deallocate2(p, x);
  } else {
    typename A::D3* s = descriptor ? A::create3(x, y, z) : nullptr;
    T*** p = descriptor ? s->da : A::allocate3(x, y, z);
    BKFUZZ_CHECK(p != nullptr, A::code);
    for (uint64_t i = 0; i < x; ++i)
      for (uint64_t j = 0; j < y; ++j)
        bkfuzz::fill_row(in, p[i][j], z, index_prefix(tag, i) + "[" + std::to_string(j) + "]",
                         want);
    bkfuzz::StdoutBegin();
    descriptor ? A::displayda3(s, title.c_str()) : A::display3(p, x, y, z, title.c_str());
    got = bkfuzz::StdoutEnd();
    descriptor ? A::destroy3(s) : A::deallocate3(p, x, y);
  }
  bkfuzz::check_listing(A::code, got, want);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const int type = in.u8() % bktypes::kTypeCount;
  const uint8_t shape = in.u8();
  const int dim = shape % 3 + 1;
  const bool descriptor = (shape / 3) % 2 == 1;
  bktypes::WithType(type, [&](auto api) { run<decltype(api)>(in, dim, descriptor); });
  return 0;
}
