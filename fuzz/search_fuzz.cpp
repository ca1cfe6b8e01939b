// str_search against a brute-force search on periodic inputs, the inputs on
// which a search that verifies each candidate does quadratic work and a
// two-way search must stay exact: both texts are cut from one short period
// repeated, then changed at a few places. Every path of the search (each
// filter, alone or with its two-way fallback, and two-way alone) gives the
// same answer. Each text sits in a heap block of exactly its size, so that
// a read past either terminator is caught.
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

// A copy of `bytes` in a heap block of exactly its size and a terminator.
class Text {
 public:
  explicit Text(const std::string& bytes) {
    p_ = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (p_ == nullptr) std::abort();
    std::memcpy(p_, bytes.c_str(), bytes.size() + 1);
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

  const Text text(s), pattern(p);
  const uint64_t want = bkref::Search(s, p) ? 1 : 0;
  BKFUZZ_CHECK(str_search(text.get(), pattern.get()) == want,
               "str_search(\"" + s + "\", \"" + p + "\")");
  using basekit::internal::Path;
  using basekit::internal::search::Mode;
  for (const Path path : basekit::internal::kPaths) {
    if (!basekit::internal::available(path)) continue;
    for (const Mode mode : {Mode::kAdaptive, Mode::kFilterOnly, Mode::kTwoWay})
      BKFUZZ_CHECK(basekit::internal::search::find(text.get(), pattern.get(), path, mode) == want,
                   "path " + std::to_string(int(path)) + " mode " + std::to_string(int(mode)) +
                       " (\"" + s + "\", \"" + p + "\")");
  }
  return 0;
}
