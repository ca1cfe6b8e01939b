// Text routines against plain references: str_search against a brute-force
// search, str_extract against a character-by-character walk, the copies and
// concatenations byte for byte, and the measuring and classifying routines.
// Every text handed to the library sits in a block of exactly its size.
//
// Input: two marker characters, a character to count, the pattern's length
// and bytes, a count for str_copy_tab, then the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/support/text_reference.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "fuzz_support.h"

namespace {

// A text in a heap block of exactly its bytes and a terminator.
class Text {
 public:
  explicit Text(const std::string& bytes) : n_(bytes.size()) {
    p_ = static_cast<char*>(std::malloc(n_ + 1));
    if (p_ == nullptr) std::abort();
    std::memcpy(p_, bytes.data(), n_);
    p_[n_] = '\0';
  }
  ~Text() { std::free(p_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  char* get() const { return p_; }
  // The text as the library reads it: up to its first zero.
  std::string str() const { return std::string(p_); }
  std::size_t size() const { return n_; }

 private:
  char* p_;
  std::size_t n_;
};

// The extraction walk: collecting turns on at the first start; while
// collecting, an end stops and a further start is skipped.
std::string walk_extract(const std::string& s, char start, char end) {
  std::string out;
  bool on = false;
  for (char c : s) {
    if (c == end && on) break;
    if (c == start)
      on = true;
    else if (on)
      out += c;
  }
  return out;
}

void expect_text(const char* what, const char* got, const std::string& want) {
  BKFUZZ_CHECK(got != nullptr, what);
  if (std::memcmp(got, want.data(), want.size()) != 0 || got[want.size()] != '\0')
    bkfuzz::Fail(__FILE__, __LINE__, what,
                 "got \"" + std::string(got) + "\" want \"" + want + "\"");
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  const char start = static_cast<char>(in.u8());
  const char end = static_cast<char>(in.u8());
  const char c = static_cast<char>(in.u8());
  const std::string pattern_bytes = in.bytes(in.u8() % 40);
  const uint64_t tab_count = in.u8();
  const Text text(in.rest());
  const Text pattern(pattern_bytes);
  const std::string s = text.str();
  const std::string p = pattern.str();

  // Measuring and classifying.
  BKFUZZ_CHECK(str_length(text.get()) == s.size(), "str_length");
  uint64_t occ = 0, alpha = 0, num = 0;
  bool all_alpha = true, all_num = true;
  for (unsigned char ch : s) {
    occ += static_cast<char>(ch) == c;
    alpha += bkref::IsLetter(ch);
    num += bkref::IsDigit(ch);
    all_alpha = all_alpha && bkref::IsLetter(ch);
    all_num = all_num && bkref::IsDigit(ch);
    BKFUZZ_CHECK(is_alpha(static_cast<char>(ch)) == bkref::IsLetter(ch), "is_alpha");
    BKFUZZ_CHECK(is_numeric(static_cast<char>(ch)) == bkref::IsDigit(ch), "is_numeric");
  }
  BKFUZZ_CHECK(str_count_occurrence(text.get(), c) == (c == '\0' ? 0 : occ),
               "str_count_occurrence");
  BKFUZZ_CHECK(str_count_alpha(text.get()) == alpha, "str_count_alpha");
  BKFUZZ_CHECK(str_count_numeric(text.get()) == num, "str_count_numeric");
  BKFUZZ_CHECK(str_is_alpha(text.get()) == all_alpha, "str_is_alpha");
  BKFUZZ_CHECK(str_is_numeric(text.get()) == all_num, "str_is_numeric");
  BKFUZZ_CHECK(is_in_list(c, pattern.get()) == (c != '\0' && p.find(c) != std::string::npos),
               "is_in_list");

  // Search.
  BKFUZZ_CHECK(str_search(text.get(), pattern.get()) == bkref::Search(s, p),
               "str_search(\"" + s + "\", \"" + p + "\")");

  // Extraction.
  char* x = str_extract(text.get(), start, end);
  expect_text("str_extract", x, walk_extract(s, start, end));
  deallocate_1D_c(x);

  // Copies and concatenations.
  char* copy = str_copy(text.get());
  expect_text("str_copy", copy, s);
  deallocate_1D_c(copy);
  // str_copy_tab reads exactly its count of bytes, zeros among them.
  const uint64_t n = tab_count <= text.size() ? tab_count : text.size();
  char* tab = str_copy_tab(text.get(), n);
  BKFUZZ_CHECK(tab != nullptr && std::memcmp(tab, text.get(), n) == 0 && tab[n] == '\0',
               "str_copy_tab");
  deallocate_1D_c(tab);
  char* cat = str_concat(text.get(), pattern.get());
  expect_text("str_concat", cat, s + p);
  deallocate_1D_c(cat);
  cat = str_concat_const(pattern.get(), text.get());
  expect_text("str_concat_const", cat, p + s);
  deallocate_1D_c(cat);

  // str_replace into a destination of exactly the room it needs, plus a tail
  // that must keep its bytes.
  const Text dest(std::string(p.size(), '#') + std::string(1, '\0') + "tail");
  str_replace(dest.get(), pattern.get());
  BKFUZZ_CHECK(std::memcmp(dest.get(), p.c_str(), p.size() + 1) == 0 &&
                   std::memcmp(dest.get() + p.size() + 1, "tail", 5) == 0,
               "str_replace");
  return 0;
}
