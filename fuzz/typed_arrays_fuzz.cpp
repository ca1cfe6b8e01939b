// Descriptors of the typed arrays: create_<n>D_<t> of fuzzed shapes (small
// ones, and sizes past PTRDIFF_MAX bytes that must be refused before any
// request) gives a zero array of that shape or the exact chain of lines and a
// record without an array; displayda_<n>D_<t> of it, with fuzzed elements and
// in a fuzzed rounding mode, writes what printf writes; destroy_<n>D_<t>
// releases everything (the sanitizers see a leak or a stray access).
//
// Input: type, dimension, rounding mode, one byte per size (0..15, or a huge
// size from a table), the title, then the elements' bytes.
#include <cerrno>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "basekit/ptrop.h"
#include "fuzz_support.h"
#include "listing_reference.h"

namespace {

// Sizes that no request is made for, whatever they size: past PTRDIFF_MAX
// bytes of the narrowest elements, so past it for tables and rows alike.
constexpr uint64_t kHuge[] = {UINT64_MAX, uint64_t{1} << 63, (uint64_t{1} << 63) + 1,
                              UINT64_MAX - 1};

uint64_t size(uint8_t b) { return b < 240 ? b % 16 : kHuge[b % 4]; }

std::string line(const char* group, const char* op, int n, const char* code, int err) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s::%s_%dD_%s -> %s\n", group, op, n, code, std::strerror(err));
  return buf;
}

// The lines that allocate_<n>D_<t> of sizes s[0..n) writes: a size too large
// for its table or row refuses that level, and every level above adds its
// own line; "" when the array can be had. Only the first row or plane is
// tried, as a refused one stops the build.
template <class T>
std::string refusal(const char* code, int n, const uint64_t* s) {
  const uint64_t max = n == 1 ? PTRDIFF_MAX / sizeof(T) : PTRDIFF_MAX / sizeof(void*);
  if (s[0] > max) return line("allocate", "allocate", n, code, ENOMEM);
  if (n == 1 || s[0] == 0) return "";
  const std::string inner = refusal<T>(code, n - 1, s + 1);
  return inner.empty() ? inner : inner + line("allocate", "allocate", n, code, ENOMEM);
}

// Fills the elements from the input, in listing order, and appends the
// expected lines.
template <class T>
void fill(bkfuzz::Input& in, T* row, uint64_t n, const std::string& prefix, std::string& want) {
  bkfuzz::fill_row(in, row, n, prefix, want);
}
template <class P>
void fill(bkfuzz::Input& in, P** p, const uint64_t* s, const std::string& prefix,
          std::string& want) {
  for (uint64_t i = 0; i < s[0]; ++i) {
    const std::string sub = prefix + "[" + std::to_string(i) + "]";
    if constexpr (std::is_pointer_v<P>)
      fill(in, p[i], s + 1, sub, want);
    else
      fill(in, p[i], s[1], sub, want);
  }
}

template <class A, class D, int N>
void run(bkfuzz::Input& in) {
  uint64_t s[3];
  for (uint64_t& v : s) v = size(in.u8());
  const std::string title = in.bytes(in.u8() % 24);
  const std::string refused = refusal<typename A::T>(A::code, N, s);
  const long mark = bkfuzz::LogMark();
  errno = EDOM;
  D* r = bktypes::Dim<A, N>::create(s);
  BKFUZZ_CHECK(r != nullptr, "no record");
  std::string want = bkfuzz::listing_header(title);
  if (refused.empty()) {
    BKFUZZ_CHECK(r->da != nullptr && bkfuzz::LogSince(mark).empty(), A::code);
    if constexpr (N == 1)
      fill(in, r->da, s[0], "da", want);
    else
      fill(in, r->da, s, "da", want);
  } else {
    const std::string got = bkfuzz::LogSince(mark);
    BKFUZZ_CHECK(r->da == nullptr && r->x == 0, "a refused shape has an array");
    BKFUZZ_CHECK(got == refused + line("create_da", "create", N, A::code, ENOMEM), "log: " + got);
  }
  bkfuzz::StdoutBegin();
  bktypes::Dim<A, N>::displayda(r, title.c_str());
  const std::string got = bkfuzz::StdoutEnd();
  bkfuzz::check_listing(A::code, got, want);
  const long before = bkfuzz::LogMark();
  errno = EDOM;
  bktypes::Dim<A, N>::destroy(r);
  const std::string log = bkfuzz::LogSince(before);
  BKFUZZ_CHECK(log == (refused.empty() ? "" : line("deallocate", "deallocate", N, A::code, EDOM)),
               "destroy: " + log);
}

template <class A>
void run(bkfuzz::Input& in, int dim) {
  if (dim == 1)
    run<A, typename A::D1, 1>(in);
  else if (dim == 2)
    run<A, typename A::D2, 2>(in);
  else
    run<A, typename A::D3, 3>(in);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const int type = in.u8() % bktypes::kTypeCount;
  const int dim = in.u8() % 3 + 1;
  static const int kModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  std::fesetround(kModes[in.u8() % 4]);
  bktypes::WithType(type, [&](auto api) { run<decltype(api)>(in, dim); });
  std::fesetround(FE_TONEAREST);
  return 0;
}
