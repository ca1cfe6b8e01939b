// str_search, str_find and str_count_pattern (terminated and measured)
// against a brute-force search on periodic inputs, the inputs on
// which a search that verifies each candidate does quadratic work and a
// two-way search must stay exact: both texts are cut from one short period
// repeated, then changed at a few places. Every path of the search (each
// filter, alone or with its two-way fallback, and two-way alone) gives the
// same answer. Each text sits in a heap block of exactly its size, so that
// a read past either terminator, or past the end of a measured text, is
// caught.
//
// Input: the period's length and bytes (over a small alphabet, or any
// nonzero byte when the top bit is set), the text's and the pattern's lengths
// and the pattern's start in the period, then changes as (target, position,
// byte) triples to the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/support/text_reference.h"
#include "basekit/internal/search.h"
#include "basekit/str.h"
#include "fuzz_support.h"

namespace {

// A copy of `bytes` in a heap block of exactly its size, with a terminator
// unless `measured`.
class Text {
 public:
  explicit Text(const std::string& bytes, bool measured = false) {
    const std::size_t size = bytes.size() + (measured ? 0 : 1);
    p_ = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (p_ == nullptr) std::abort();
    std::memcpy(p_, bytes.c_str(), size);
  }
  ~Text() { std::free(p_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* get() const { return p_; }

 private:
  char* p_;
};

char Letter(uint8_t b) {
  return b & 0x80 ? static_cast<char>(b | 1) : static_cast<char>('a' + b % 3);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  std::string unit(1 + in.u8() % 8, 'a');
  for (char& c : unit) c = Letter(in.u8());
  const std::size_t n = in.upto(8192), m = 1 + in.upto(511), from = in.u8();
  std::string s, p;
  for (std::size_t i = 0; i < n; ++i) s += unit[i % unit.size()];
  for (std::size_t i = 0; i < m; ++i) p += unit[(from + i) % unit.size()];
  while (in.left() > 0) {
    const uint8_t target = in.u8();
    std::string& t = target & 1 ? p : s;
    const std::size_t at = in.upto(8191);
    const char c = Letter(in.u8());
    if (target & 2)
      t.push_back(c);  // a longer tail
    else if (!t.empty())
      t[at % t.size()] = c;
  }

  namespace search = basekit::internal::search;
  const Text text(s), pattern(p), text_n(s, true), pattern_n(p, true);
  const std::string args = "(\"" + s + "\", \"" + p + "\")";
  const uint64_t want = bkref::Search(s, p) ? 1 : 0;
  const std::size_t at = bkref::Find(s, p);
  const std::size_t first = at == std::string::npos ? search::kNone : at;
  const uint64_t count = bkref::Count(s, p);
  BKFUZZ_CHECK(str_search(text.get(), pattern.get()) == want, "str_search" + args);
  BKFUZZ_CHECK(str_find(text.get(), pattern.get()) == (at == std::string::npos ? -1 : int64_t(at)),
               "str_find" + args);
  BKFUZZ_CHECK(str_count_pattern(text.get(), pattern.get()) == count, "str_count_pattern" + args);
  BKFUZZ_CHECK(str_count_pattern_n(text_n.get(), s.size(), pattern_n.get(), p.size()) == count,
               "str_count_pattern_n" + args);
  using basekit::internal::Path;
  using search::Mode;
  for (const Path path : basekit::internal::kPaths) {
    if (!basekit::internal::available(path)) continue;
    for (const Mode mode : {Mode::kAdaptive, Mode::kFilterOnly, Mode::kTwoWay}) {
      const std::string where = std::string(basekit::internal::path_name(path)) + " mode " +
                                std::to_string(int(mode)) + " " + args;
      BKFUZZ_CHECK(search::find(text.get(), pattern.get(), path, mode) == want, "find " + where);
      BKFUZZ_CHECK(
          search::locate(text_n.get(), s.size(), pattern_n.get(), p.size(), path, mode) == first,
          "locate " + where);
      if (p.size() < 2) continue;
      BKFUZZ_CHECK(search::count(text.get(), search::kTerminated, pattern.get(), p.size(), path,
                                 mode) == count,
                   "count " + where);
      BKFUZZ_CHECK(
          search::count(text_n.get(), s.size(), pattern_n.get(), p.size(), path, mode) == count,
          "count_n " + where);
    }
  }
  return 0;
}
