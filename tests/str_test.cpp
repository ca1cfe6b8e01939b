#include "basekit/str.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "basekit/internal/search.h"
#include "basekit/ptrop.h"
#include "bktest.h"
#include "text_reference.h"

namespace {

using bktest::Line;

class StrTest : public bktest::LogTest {};

bool RefLetter(int code) { return bkref::IsLetter(static_cast<unsigned char>(code)); }
bool RefDigit(int code) { return bkref::IsDigit(static_cast<unsigned char>(code)); }

// Takes over a text from the library and releases it.
std::string Take(char* s) {
  std::string out = s;
  deallocate_1D_c(s);
  return out;
}

// A text of every code 1..255, repeated, long enough to cross the block
// boundaries of the counting loops and leave a tail.
std::string AllCodes(int rounds) {
  std::string t;
  for (int r = 0; r < rounds; ++r)
    for (int c = 1; c < 256; ++c) t += static_cast<char>(c);
  return t;
}

// ---- classification and counting ---------------------------------------------

TEST(StrClassify, EveryByteAgainstAnIndependentPredicate) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char c = static_cast<char>(code);
    EXPECT_EQ(is_alpha(c), RefLetter(code) ? 1u : 0u);
    EXPECT_EQ(is_numeric(c), RefDigit(code) ? 1u : 0u);
    EXPECT_EQ(is_in_list(c, "a0Z\x7f\x80\xff"),
              std::string("a0Z\x7f\x80\xff").find(c) != std::string::npos && code != 0 ? 1u : 0u);
    if (code == 0) continue;
    // One character among 100 letters (digits), inside a block and in the tail.
    for (const std::size_t at : {0u, 63u, 64u, 99u}) {
      std::string letters(100, 'q'), digits(100, '7');
      letters[at] = c;
      digits[at] = c;
      EXPECT_EQ(str_is_alpha(letters.c_str()), RefLetter(code) ? 1u : 0u) << at;
      EXPECT_EQ(str_is_numeric(digits.c_str()), RefDigit(code) ? 1u : 0u) << at;
    }
  }
}

TEST(StrClassify, EmptyListsAndTexts) {
  EXPECT_EQ(is_in_list('a', ""), 0u);
  EXPECT_EQ(is_in_list('\0', ""), 0u);
  EXPECT_EQ(str_is_alpha(""), 1u);
  EXPECT_EQ(str_is_numeric(""), 1u);
  EXPECT_EQ(str_length(""), 0u);
  EXPECT_EQ(str_count_occurrence("", 'a'), 0u);
  EXPECT_EQ(str_count_alpha(""), 0u);
  EXPECT_EQ(str_count_numeric(""), 0u);
}

TEST(StrCount, MatchesAReferenceCountOverEveryCode) {
  for (const int rounds : {1, 3}) {
    const std::string t = AllCodes(rounds) + "abc";
    SCOPED_TRACE(t.size());
    EXPECT_EQ(str_length(t.c_str()), t.size());
    uint64_t letters = 0, digits = 0;
    for (const char c : t) {
      letters += RefLetter(static_cast<unsigned char>(c));
      digits += RefDigit(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(str_count_alpha(t.c_str()), letters);
    EXPECT_EQ(str_count_numeric(t.c_str()), digits);
    for (int code = 0; code < 256; ++code) {
      const char c = static_cast<char>(code);
      const uint64_t want = code == 0 ? 0 : std::count(t.begin(), t.end(), c);
      EXPECT_EQ(str_count_occurrence(t.c_str(), c), want) << code;
    }
  }
}

TEST(StrCount, CountsPastTheByteRangeOfABlock) {
  const std::string t(100000, 'x');
  EXPECT_EQ(str_count_occurrence(t.c_str(), 'x'), t.size());
  EXPECT_EQ(str_count_alpha(t.c_str()), t.size());
  EXPECT_EQ(str_is_alpha(t.c_str()), 1u);
}

// ---- copying and concatenation ----------------------------------------------

TEST_F(StrTest, CopyGivesFreshStorage) {
  for (const char* S : {"", "a", "hello world"}) {
    char* s = str_copy(S);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, S);
    EXPECT_STREQ(s, S);
    deallocate_1D_c(s);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(StrTest, CopyTabCopiesExactlyLengthCharacters) {
  const char abzc[] = {'a', 'b', '\0', 'c'};
  char* s = str_copy_tab(abzc, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s, 5), std::string("ab\0c\0", 5));
  EXPECT_STREQ(s, "ab");
  deallocate_1D_c(s);

  s = str_copy_tab(nullptr, 0);  // reads nothing from its source
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], '\0');
  deallocate_1D_c(s);

  s = str_copy_tab("abcdef", 3);
  EXPECT_EQ(Take(s), "abc");
  s = str_copy_tab("abcdef", 1);
  EXPECT_EQ(Take(s), "a");
  EXPECT_EQ(Log(), "");
}

TEST_F(StrTest, CopyTabRefusesARoomThatOverflows) {
  // Refused before the allocator (length + 1 wraps or passes PTRDIFF_MAX), or
  // refused by it: each is an allocation failure.
  const uint64_t lengths[] = {UINT64_MAX, UINT64_MAX / 2, uint64_t{PTRDIFF_MAX} - 1};
  for (const uint64_t length : lengths) {
    SCOPED_TRACE(length);
    PresetErrno();
    EXPECT_EQ(str_copy_tab("a", length), nullptr);
    EXPECT_EQ(Log(), Line("str::str_copy_array -> %s", ENOMEM));
    ClearLog();
  }
}

TEST_F(StrTest, ReplaceLeavesTheRestOfTheDestination) {
  char s[] = "abcdef";
  str_replace(s, "");
  EXPECT_EQ(std::string(s, sizeof s), std::string("\0bcdef\0", 7));
  str_replace(s, "XY");
  EXPECT_EQ(std::string(s, sizeof s), std::string("XY\0def\0", 7));
  str_replace(s, "123456");
  EXPECT_EQ(std::string(s, sizeof s), std::string("123456\0", 7));
}

TEST_F(StrTest, ConcatBothForms) {
  const struct {
    const char* s1;
    const char* s2;
  } cases[] = {{"", ""}, {"ab", ""}, {"", "cd"}, {"ab", "cde"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + "|" + c.s2);
    std::string a = c.s1, b = c.s2;
    char* r = str_concat(a.data(), b.data());
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, a.data());
    EXPECT_NE(r, b.data());
    EXPECT_EQ(Take(r), a + b);
    EXPECT_EQ(a, c.s1);
    EXPECT_EQ(b, c.s2);
    EXPECT_EQ(Take(str_concat_const(c.s1, c.s2)), a + b);
  }
  EXPECT_EQ(Log(), "");
}

// ---- search -----------------------------------------------------------------

TEST(StrSearch, EdgeCases) {
  const struct {
    const char* s;
    const char* pattern;
    uint64_t found;
  } cases[] = {
      {"", "", 0},
      {"abc", "", 0},
      {"", "a", 0},
      {"ab", "abc", 0},
      {"abc", "abc", 1},
      {"xab", "ab", 1},
      {"ababac", "abac", 1},
      {"aaab", "aab", 1},
      {"abcabd", "abd", 1},
      {"abcab", "abd", 0},
      {"a\xff"
       "b",
       "\xff", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " / " + c.pattern);
    EXPECT_EQ(str_search(c.s, c.pattern), c.found);
  }
}

TEST(StrSearch, AgreesWithBruteForceOnRandomTexts) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 20000; ++round) {
    const int alphabet = 2 + round % 2;
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    const int ls = std::uniform_int_distribution<int>(0, 40)(rng);
    const int lp = std::uniform_int_distribution<int>(0, 7)(rng);
    std::string s, p;
    for (int i = 0; i < ls; ++i) s += static_cast<char>('a' + letter(rng));
    for (int i = 0; i < lp; ++i) p += static_cast<char>('a' + letter(rng));
    ASSERT_EQ(str_search(s.c_str(), p.c_str()), bkref::Search(s, p) ? 1u : 0u) << s << " / " << p;
  }
}

// Each filter the build and the CPU can run, and the three modes: the
// adaptive search of str_search, the filter alone and two-way alone.
using basekit::internal::Path;
using basekit::internal::search::Mode;

std::vector<Path> Paths() {
  std::vector<Path> out;
  for (const Path p : basekit::internal::kPaths)
    if (basekit::internal::available(p)) out.push_back(p);
  return out;
}

constexpr Mode kModes[] = {Mode::kAdaptive, Mode::kFilterOnly, Mode::kTwoWay};

// Every path in every mode gives the brute-force answer for s and p.
void ExpectEveryPath(const char* s, const char* p) {
  const bool want = bkref::Search(s, p);
  ASSERT_EQ(str_search(s, p), want ? 1u : 0u) << s << " / " << p;
  for (const Path path : Paths())
    for (const Mode mode : kModes)
      ASSERT_EQ(basekit::internal::search::find(s, p, path, mode), want ? 1u : 0u)
          << s << " / " << p << " path " << int(path) << " mode " << int(mode);
}

// Every path in every mode, measured and (without zeros) terminated, gives
// the brute-force position and count of p in s.
void ExpectFindAndCount(const std::string& s, const std::string& p) {
  namespace search = basekit::internal::search;
  const std::size_t at = bkref::Find(s, p);
  const int64_t want = at == std::string::npos ? -1 : static_cast<int64_t>(at);
  const uint64_t count = bkref::Count(s, p);
  ASSERT_EQ(str_find_n(s.data(), s.size(), p.data(), p.size()), want) << s << " / " << p;
  ASSERT_EQ(str_count_pattern_n(s.data(), s.size(), p.data(), p.size()), count) << s << " / " << p;
  const bool terminated = s.find('\0') == std::string::npos && p.find('\0') == std::string::npos;
  if (terminated) {
    ASSERT_EQ(str_find(s.c_str(), p.c_str()), want) << s << " / " << p;
    ASSERT_EQ(str_count_pattern(s.c_str(), p.c_str()), count) << s << " / " << p;
  }
  if (p.size() < 2) return;
  for (const Path path : Paths()) {
    for (const Mode mode : kModes) {
      SCOPED_TRACE(std::string(basekit::internal::path_name(path)) + " mode " +
                   std::to_string(int(mode)) + ": " + s + " / " + p);
      const std::size_t n = s.size(), m = p.size();
      ASSERT_EQ(search::locate(s.data(), n, p.data(), m, path, mode),
                at == std::string::npos ? search::kNone : at);
      ASSERT_EQ(search::count(s.data(), n, p.data(), m, path, mode), count);
      if (!terminated) continue;
      ASSERT_EQ(search::locate(s.c_str(), search::kTerminated, p.c_str(), m, path, mode),
                at == std::string::npos ? search::kNone : at);
      ASSERT_EQ(search::count(s.c_str(), search::kTerminated, p.c_str(), m, path, mode), count);
    }
  }
}

TEST(StrSearch, EveryPathAgreesOnTheEdgeCasesAndRandomTexts) {
  ASSERT_FALSE(Paths().empty());
  for (const char* p : {"", "a", "ab", "abac", "aab", "abd", "xab"})
    for (const char* s : {"", "a", "ababac", "aaab", "abcabd", "abcab", "xab"})
      ExpectEveryPath(s, p);
  // Longer than one block of every filter, so that blocks, the frontier and
  // the tail all take part.
  std::mt19937 rng(7031);
  for (int round = 0; round < 3000; ++round) {
    const int alphabet = 2 + round % 3;
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    const int ls = std::uniform_int_distribution<int>(0, 300)(rng);
    const int lp = std::uniform_int_distribution<int>(1, 12)(rng);
    std::string s, p;
    for (int i = 0; i < ls; ++i) s += static_cast<char>('a' + letter(rng));
    for (int i = 0; i < lp; ++i) p += static_cast<char>('a' + letter(rng));
    ExpectEveryPath(s.c_str(), p.c_str());
  }
}

// Texts and patterns cut from one periodic stream, often with one character
// changed: near-misses at every position, the input on which a filter that
// verifies each candidate does quadratic work and two-way must stay exact,
// and many overlapping occurrences, which send the scan to two-way in the
// middle of a count.
TEST(StrSearch, EveryPathAgreesOnPeriodicTexts) {
  std::mt19937 rng(424242);
  for (int round = 0; round < 2000; ++round) {
    std::string unit;
    const int k = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int i = 0; i < k; ++i) unit += static_cast<char>('a' + rng() % 2);
    auto stream = [&](std::size_t from, std::size_t n) {
      std::string out;
      for (std::size_t i = 0; i < n; ++i) out += unit[(from + i) % unit.size()];
      return out;
    };
    std::string s = stream(0, std::uniform_int_distribution<int>(0, 600)(rng));
    std::string p = stream(rng() % k, std::uniform_int_distribution<int>(1, 130)(rng));
    if (rng() % 4 != 0) p[rng() % p.size()] = static_cast<char>('a' + rng() % 3);
    if (rng() % 3 == 0) s += p.substr(0, rng() % (p.size() + 1));
    if (rng() % 4 == 0 && !s.empty()) s[rng() % s.size()] = 'c';
    ExpectEveryPath(s.c_str(), p.c_str());
    ExpectFindAndCount(s, p);
  }
}

// The search, its filters and two-way alike, and the text scans need only a
// few hundred bytes of stack: they run on a 64 KiB thread stack, on hostile
// periodic text that hands over to two-way as well as on ordinary text.
TEST(StrSearch, RunsOnASmallStack) {
  std::string hostile, bad;
  for (int i = 0; i < 1 << 14; ++i) hostile += "ab";
  for (int i = 0; i < 50; ++i) bad += "ab";
  bad += "b" + bad;
  const std::string ordinary = std::string(1 << 16, 'x') + "needle";
  bktest::RunOnSmallStack([&] {
    for (const Path path : Paths())
      for (const Mode mode : kModes) {
        EXPECT_EQ(basekit::internal::search::find(hostile.c_str(), bad.c_str(), path, mode), 0u);
        EXPECT_EQ(basekit::internal::search::find(ordinary.c_str(), "needle", path, mode), 1u);
      }
    EXPECT_EQ(str_search(hostile.c_str(), bad.c_str()), 0u);
    EXPECT_EQ(str_find_n(hostile.data(), hostile.size(), bad.data(), bad.size()), -1);
    EXPECT_EQ(str_count_pattern(hostile.c_str(), bad.c_str()), 0u);
    EXPECT_EQ(str_count_pattern_n(ordinary.data(), ordinary.size(), "x", 1), uint64_t{1} << 16);
    EXPECT_EQ(str_count_occurrence(ordinary.c_str(), 'x'), uint64_t{1} << 16);
    EXPECT_EQ(str_is_alpha(ordinary.c_str()), 1u);
  });
}

// On hostile input the filter's verification passes its budget and two-way
// takes over; on ordinary text it never does.
TEST(StrSearch, TheBudgetHandsOverOnHostileInputOnly) {
  using basekit::internal::search::Scan;
  using basekit::internal::search::Verdict;
  // (ab)^n against (ab)^50 b (ab)^50: whichever characters the filter tests,
  // every other position is a candidate that fails only after 100 of them.
  std::string hostile, bad;
  for (int i = 0; i < 1 << 15; ++i) hostile += "ab";
  for (int i = 0; i < 50; ++i) bad += "ab";
  bad += "b" + bad;
  std::mt19937 rng(99);
  std::string ordinary(1 << 16, ' ');
  for (char& c : ordinary) c = static_cast<char>('a' + rng() % 4);
  const std::string absent = "abcdabcdabcdabcdz";
  const struct {
    const std::string& s;
    const std::string& p;
    Verdict want;
  } cases[] = {
      {hostile, bad, basekit::internal::search::kHandOver},
      {ordinary, absent, basekit::internal::search::kAbsent},
  };
  for (const auto& c : cases) {
    for (const Path path : Paths()) {
      SCOPED_TRACE(int(path));
      const auto* t = reinterpret_cast<const unsigned char*>(c.s.c_str());
      const auto* p = reinterpret_cast<const unsigned char*>(c.p.c_str());
      Scan scan(t, basekit::internal::search::kTerminated, p, c.p.size(), Mode::kAdaptive);
      Verdict v = basekit::internal::search::kGoOn;
      if (path == Path::kPortable) v = basekit::internal::search::scan_portable(scan);
#if defined(__x86_64__)
      if (path == Path::kSse2) v = basekit::internal::search::scan_sse2(scan);
      if (path == Path::kAvx2) v = basekit::internal::search::scan_avx2(scan);
#endif
      EXPECT_EQ(v, c.want);
      if (v == basekit::internal::search::kHandOver) {
        EXPECT_LT(scan.at, c.s.size() / 4);
      }
    }
    EXPECT_EQ(str_search(c.s.c_str(), c.p.c_str()), 0u);
  }
}

// Text lengths around the vector widths, and a whole page.
std::vector<std::size_t> PageLengths(std::size_t room) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 160; ++n) lengths.push_back(n);
  for (const std::size_t n : {255u, 1000u, 2047u, 3000u}) lengths.push_back(n);
  lengths.push_back(room);
  return lengths;
}

// Absent and present patterns of several lengths that end where s ends, the
// longest as long as s and one character longer, of at most room characters.
std::vector<std::string> EndPatterns(const std::string& s, std::size_t room) {
  const std::size_t n = s.size();
  std::vector<std::string> patterns = {"c", "ac", std::string(70, 'a') + "c"};
  for (const std::size_t m : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17},
                              std::size_t{64}, n, n + 1}) {
    if (m == 0 || m > room) continue;
    std::string end = m <= n ? s.substr(n - m) : s + "a";
    patterns.push_back(end);
    end[0] = 'c';
    patterns.push_back(end);
  }
  return patterns;
}

// A text whose terminator is the last byte of a page followed by a page that
// cannot be read, and the pattern likewise: any read past either terminator
// beyond its page faults.
TEST(StrSearch, ReadsNothingPastEitherTerminator) {
  bktest::PageEnd text, pattern;
  ASSERT_TRUE(text.ok() && pattern.ok());
  std::mt19937 rng(5);
  for (const std::size_t n : PageLengths(text.room())) {
    SCOPED_TRACE(n);
    std::string s(n, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % 2);
    const char* t = text.put(s);
    for (const std::string& p : EndPatterns(s, pattern.room())) {
      const char* q = pattern.put(p);
      const bool want = bkref::Search(s, p);
      EXPECT_EQ(str_search(t, q), want ? 1u : 0u) << p;
      for (const Path path : Paths())
        for (const Mode mode : kModes)
          EXPECT_EQ(basekit::internal::search::find(t, q, path, mode), want ? 1u : 0u) << p;
    }
  }
}

// ---- find and count ---------------------------------------------------------

// The answers of a Python session ("aaaaa".count("aa") == 2), except that the
// empty pattern is counted 0 times; zeros are ordinary bytes in the measured
// forms.
TEST(StrFind, CasesWithTheirKnownAnswers) {
  using namespace std::string_literals;
  const struct {
    std::string s, p;
    int64_t find;
    uint64_t count;
  } cases[] = {
      {"", "", 0, 0},
      {"abc", "", 0, 0},
      {"", "a", -1, 0},
      {"ab", "abc", -1, 0},
      {"abc", "abc", 0, 1},
      {"aaaaa", "aa", 0, 2},
      {"abababa", "aba", 0, 2},
      {"ababac", "abac", 2, 1},
      {"abcabcab", "cab", 2, 2},
      {"mississippi", "issi", 1, 1},
      {"mississippi", "ss", 2, 2},
      {"mississippi", "i", 1, 4},
      {"mississippi", "ppi", 8, 1},
      {"a\xff"
       "b",
       "\xff", 1, 1},
      {"ab\0ab\0\0ab"s, "b\0"s, 1, 2},
      {"ab\0ab\0\0ab"s, "\0"s, 2, 3},
      {"ab\0ab\0\0ab"s, "\0\0"s, 5, 1},
      {"ab\0ab\0\0ab"s, "\0ab"s, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s + " / " + c.p);
    EXPECT_EQ(str_find_n(c.s.data(), c.s.size(), c.p.data(), c.p.size()), c.find);
    EXPECT_EQ(str_count_pattern_n(c.s.data(), c.s.size(), c.p.data(), c.p.size()), c.count);
    if (c.s.find('\0') == std::string::npos && c.p.find('\0') == std::string::npos) {
      EXPECT_EQ(str_find(c.s.c_str(), c.p.c_str()), c.find);
      EXPECT_EQ(str_count_pattern(c.s.c_str(), c.p.c_str()), c.count);
    }
  }
}

TEST(StrFind, EveryPathAgreesWithBruteForceOnRandomTexts) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 3000; ++round) {
    // Small alphabets, the zero byte one of the letters in every other round.
    const int alphabet = 2 + round % 3;
    const char first = round % 2 == 0 ? 'a' : '\0';
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    const int ls = std::uniform_int_distribution<int>(0, 300)(rng);
    const int lp = std::uniform_int_distribution<int>(1, 12)(rng);
    std::string s, p;
    for (int i = 0; i < ls; ++i) s += static_cast<char>(first + letter(rng));
    for (int i = 0; i < lp; ++i) p += static_cast<char>(first + letter(rng));
    if (round % 5 == 0) s += p;  // at the very end
    ExpectFindAndCount(s, p);
  }
}

// A long hostile text in which the adaptive scan hands over to two-way, with
// occurrences planted before, across and after the hand-over.
TEST(StrFind, CountsAcrossTheHandOver) {
  std::string bad;
  for (int i = 0; i < 50; ++i) bad += "ab";
  bad += "b" + bad;
  for (const std::size_t gap : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{999}}) {
    SCOPED_TRACE(gap);
    std::string s;
    for (int i = 0; i < 1 << 14; ++i) s += "ab";
    for (const std::size_t at : {std::size_t{10}, std::size_t{3000}, std::size_t{20000}})
      for (int k = 0; k < 3; ++k) s.replace(at + k * (bad.size() + gap), bad.size(), bad);
    s += bad;
    ExpectFindAndCount(s, bad);
  }
}

// A measured text and pattern whose last bytes end a page followed by a page
// that cannot be read: any read past either faults.
TEST(StrFind, MeasuredFormsReadNothingPastTheirEnd) {
  namespace search = basekit::internal::search;
  bktest::PageEnd text, pattern;
  ASSERT_TRUE(text.ok() && pattern.ok());
  std::mt19937 rng(11);
  for (const std::size_t n : PageLengths(text.room())) {
    SCOPED_TRACE(n);
    std::string s(n, 'a');
    for (char& c : s) c = "ab\0"[rng() % 3];
    const char* t = text.put_bytes(s);
    for (const std::string& p : EndPatterns(s, pattern.room())) {
      const char* q = pattern.put_bytes(p);
      const std::size_t at = bkref::Find(s, p);
      EXPECT_EQ(str_find_n(t, n, q, p.size()), at == std::string::npos ? -1 : int64_t(at));
      EXPECT_EQ(str_count_pattern_n(t, n, q, p.size()), bkref::Count(s, p));
      if (p.size() < 2) continue;
      for (const Path path : Paths())
        for (const Mode mode : kModes) {
          EXPECT_EQ(search::locate(t, n, q, p.size(), path, mode),
                    at == std::string::npos ? search::kNone : at);
          EXPECT_EQ(search::count(t, n, q, p.size(), path, mode), bkref::Count(s, p));
        }
    }
    const auto letters = std::count_if(s.begin(), s.end(), [](char c) { return RefLetter(c); });
    EXPECT_EQ(str_count_occurrence_n(t, n, '\0'), uint64_t(std::count(s.begin(), s.end(), '\0')));
    EXPECT_EQ(str_count_alpha_n(t, n), uint64_t(letters));
    EXPECT_EQ(str_count_numeric_n(t, n), 0u);
  }
}

// The measured counters take zeros as characters, over every code.
TEST(StrCount, MeasuredFormsOverEveryCodeWithZerosInside) {
  for (const int rounds : {1, 3, 70}) {
    const std::string t = AllCodes(rounds) + std::string(5, '\0') + "abc9";
    SCOPED_TRACE(t.size());
    EXPECT_EQ(str_count_alpha_n(t.data(), t.size()),
              uint64_t(std::count_if(t.begin(), t.end(), [](char c) { return RefLetter(c); })));
    EXPECT_EQ(str_count_numeric_n(t.data(), t.size()),
              uint64_t(std::count_if(t.begin(), t.end(), [](char c) { return RefDigit(c); })));
    for (int code = 0; code < 256; ++code) {
      const char c = static_cast<char>(code);
      EXPECT_EQ(str_count_occurrence_n(t.data(), t.size(), c),
                uint64_t(std::count(t.begin(), t.end(), c)))
          << code;
    }
  }
}

// A null text or pattern of length 0 is read as empty; errno is never set.
TEST(StrFind, NullWithLengthZeroAndErrnoKept) {
  errno = EDOM;
  EXPECT_EQ(str_find_n(nullptr, 0, "a", 1), -1);
  EXPECT_EQ(str_find_n(nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(str_find_n("abc", 3, nullptr, 0), 0);
  EXPECT_EQ(str_count_pattern_n(nullptr, 0, "ab", 2), 0u);
  EXPECT_EQ(str_count_pattern_n("abc", 3, nullptr, 0), 0u);
  EXPECT_EQ(str_count_occurrence_n(nullptr, 0, 'a'), 0u);
  EXPECT_EQ(str_count_alpha_n(nullptr, 0), 0u);
  EXPECT_EQ(str_count_numeric_n(nullptr, 0), 0u);
  const std::string big(1 << 20, 'a');
  EXPECT_EQ(str_find(big.c_str(), "ab"), -1);
  EXPECT_EQ(str_count_pattern(big.c_str(), "aaaaaaaaab"), 0u);
  EXPECT_EQ(errno, EDOM);
}

// ---- extraction -------------------------------------------------------------

TEST_F(StrTest, ExtractCases) {
  const struct {
    const char* s;
    char start;
    char end;
    const char* want;
  } cases[] = {
      {"abc", '(', ')', ""},   // no start
      {"a()b", '(', ')', ""},  // end right after start
      {"abc(", '(', ')', ""},  // start is the last character
      {"", '(', ')', ""},
      {"x(abc)y", '(', ')', "abc"},
      {"x(abc", '(', ')', "abc"},         // no end: up to the end of the text
      {")x(a(b((c)d)", '(', ')', "abc"},  // end before start passed over; repeated starts left out
      {"((((", '(', ')', ""},
      {"a|bc|d|e", '|', '|', "bc"},  // start equal to end
      {"a||b", '|', '|', ""},
      {"abc", '\0', 'c', ""},         // zero start never matches
      {"a(bc)d", '(', '\0', "bc)d"},  // zero end never stops
      {"a(b(c", '(', '\0', "bc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    char* r = str_extract(c.s, c.start, c.end);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Take(r), c.want);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(StrTest, ExtractLongRunWithScatteredStarts) {
  std::string s = "head[", want;
  for (int i = 0; i < 5000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    s += c;
    want += c;
    if (i % 7 == 0) s += '[';
  }
  s += "]tail";
  EXPECT_EQ(Take(str_extract(s.c_str(), '[', ']')), want);
}

// ---- descriptor strings -----------------------------------------------------

// A descriptor of room x filled with `fill`.
t_1Dc* Make(uint64_t x, char fill) {
  t_1Dc* d = create_1D_c(x);
  if (d != nullptr && d->da != nullptr && x != 0) std::memset(d->da, fill, x);
  return d;
}

std::string Bytes(const t_1Dc* d) { return std::string(d->da, d->x); }

std::string Refusal(const char* routine, const std::string& shown, uint64_t length, uint64_t x) {
  return std::string("str::") + routine + " -> you want to copy \"" + shown +
         "\" which its length is " + std::to_string(length) + " but destination's max length is " +
         std::to_string(x) + "\n";
}

TEST_F(StrTest, StrdaCopyAndConcat) {
  for (const char* S : {"", "a", "abcdef"}) {
    SCOPED_TRACE(S);
    t_1Dc* d = strda_copy(S);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, std::strlen(S) + 1);
    EXPECT_EQ(Bytes(d), std::string(S, d->x));
    destroy_1D_c(d);
  }

  // Characters after either terminator never reach the result.
  t_1Dc* a = Make(6, 'x');
  t_1Dc* b = Make(4, 'y');
  std::memcpy(a->da, "ab\0", 3);
  b->da[1] = '\0';
  t_1Dc* r = strda_concat(a, b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(r), std::string("aby\0", 4));
  destroy_1D_c(r);
  a->da[0] = '\0';
  b->da[0] = '\0';
  r = strda_concat(a, b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 1u);
  EXPECT_EQ(r->da[0], '\0');
  destroy_1D_c(r);
  EXPECT_EQ(Bytes(a), std::string("\0b\0xxx", 6));  // arguments untouched
  destroy_1D_c(a);
  destroy_1D_c(b);
  EXPECT_EQ(Log(), "");
}

TEST_F(StrTest, StrdaReplaceFitsBelowTheRoom) {
  t_1Dc* d = Make(5, 'z');
  strda_replace(d, "abcd");  // x - 1 characters fill it
  EXPECT_EQ(Bytes(d), std::string("abcd\0", 5));
  EXPECT_EQ(Log(), "");
  strda_replace(d, "ABCDE");  // x characters are refused
  EXPECT_EQ(Bytes(d), std::string("abcd\0", 5));
  EXPECT_EQ(Log(), Refusal("strda_replace", "ABCDE", 5, 5));
  ClearLog();
  strda_replace(d, "X");  // shorter: the rest keeps its old values
  EXPECT_EQ(Bytes(d), std::string("X\0cd\0", 5));
  strda_replace(d, "");
  EXPECT_EQ(Bytes(d), std::string("\0\0cd\0", 5));
  EXPECT_EQ(d->x, 5u);
  EXPECT_EQ(Log(), "");
  destroy_1D_c(d);

  t_1Dc* empty = Make(0, 'z');
  strda_replace(empty, "");
  EXPECT_EQ(Log(), Refusal("strda_replace", "", 0, 0));
  destroy_1D_c(empty);
}

TEST_F(StrTest, StrdaReplaceTabCopiesZeroCodes) {
  char codes[128];
  for (int k = 0; k < 128; ++k) codes[k] = static_cast<char>(k);
  t_1Dc* d = Make(129, 'z');
  strda_replace_tab(d, codes, 128);
  EXPECT_EQ(Bytes(d), std::string(codes, 128) + '\0');
  strda_replace_tab(d, "ab", 0);
  EXPECT_EQ(d->da[0], '\0');
  EXPECT_EQ(d->da[1], '\1');
  EXPECT_EQ(Log(), "");

  strda_replace_tab(d, codes, 129);  // as many as the room: refused
  EXPECT_EQ(Bytes(d).substr(1), std::string(codes + 1, 127) + '\0');
  EXPECT_EQ(Log(), Refusal("strda_replace_tab", "", 129, 129));
  destroy_1D_c(d);
}

TEST_F(StrTest, StrdaReplaceTabRefusalShowsAtMostTheRun) {
  t_1Dc* d = Make(3, 'z');
  const char no_zero[] = {'a', 'b', 'c', 'd', 'e'};  // no terminator at all
  strda_replace_tab(d, no_zero, 4);
  EXPECT_EQ(Log(), Refusal("strda_replace_tab", "abcd", 4, 3));
  ClearLog();
  strda_replace_tab(d, "ab\0cd", 5);
  EXPECT_EQ(Log(), Refusal("strda_replace_tab", "ab", 5, 3));
  EXPECT_EQ(Bytes(d), "zzz");
  destroy_1D_c(d);
}

TEST_F(StrTest, StrdaReplaceNullArgumentLines) {
  t_1Dc* d = Make(4, 'z');
  const int preset = kPresetErrno;
  PresetErrno();
  strda_replace(nullptr, "a");
  PresetErrno();
  strda_replace(d, nullptr);
  PresetErrno();
  strda_replace_tab(nullptr, "a", 1);
  PresetErrno();
  strda_replace_tab(d, nullptr, 1);
  EXPECT_EQ(Log(), Line("str::strda_replace -> %s", preset) +
                       Line("str::strda_replace -> %s", preset) +
                       Line("str :: str_replace_tab :: %s", preset) +
                       Line("str :: str_replace_tab :: %s", preset));
  EXPECT_EQ(Bytes(d), "zzzz");
  destroy_1D_c(d);
}

}  // namespace
