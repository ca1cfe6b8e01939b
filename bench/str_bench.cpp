// Texts: measuring, counting, copying, concatenating, extracting and
// searching 64 MiB texts against the libc primitives and plain loops.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "basekit/internal/search.h"
#include "basekit/ptrop.h"
#include "basekit/str.h"
#include "bench_support.h"

namespace {

constexpr uint64_t kText = 64ull << 20;

// Random characters drawn from `alphabet`, terminated.
std::string RandomText(uint64_t n, const char* alphabet, uint64_t seed) {
  const size_t k = std::strlen(alphabet);
  std::string s(n, '\0');
  bkbench::Rng rng(seed);
  for (uint64_t i = 0; i < n; ++i) s[i] = alphabet[rng.next() % k];
  return s;
}

const char kLower[] = "abcdefghijklmnopqrstuvwxyz";

// Lower-case letters: the text that the searches, copies and counts read.
const std::string& Letters() {
  static const std::string s = RandomText(bkbench::Scaled(kText), kLower, 4);
  return s;
}

// Printable ASCII, about half of it letters.
const std::string& Printable() {
  static const std::string s = [] {
    std::string a;
    for (char c = ' '; c <= '~'; ++c) a += c;
    return RandomText(bkbench::Scaled(kText), a.c_str(), 5);
  }();
  return s;
}

const std::string& Digits() {
  static const std::string s = RandomText(bkbench::Scaled(kText), "0123456789", 6);
  return s;
}

void SetBytes(benchmark::State& state, uint64_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

// ---- measuring, counting and classifying ---------------------------------------
//
// Each scan reads a whole text once: the routine on its terminated text, the
// anchors loops over the known length or the libc primitive.

template <class Scan>
void BM_scan(benchmark::State& state, const std::string& (*text)(), Scan scan) {
  const std::string& s = text();
  for (auto _ : state) {
    auto r = scan(s);
    benchmark::DoNotOptimize(r);
  }
  SetBytes(state, s.size());
}

// The anchors' byte loop over the known length: acc = step(acc, byte).
template <class Acc, class Step>
Acc Loop(const std::string& s, Acc acc, Step step) {
  const char* p = s.data();
  const size_t len = s.size();
  for (size_t i = 0; i < len; ++i) acc = step(acc, p[i]);
  return acc;
}

BKBENCH_CAPTURE(BM_scan, str_length, Letters,
                [](const std::string& s) { return str_length(s.c_str()); });
BKBENCH_CAPTURE(BM_scan, anchor_strlen, Letters,
                [](const std::string& s) { return std::strlen(s.c_str()); });

BKBENCH_CAPTURE(BM_scan, str_count_occurrence, Letters,
                [](const std::string& s) { return str_count_occurrence(s.c_str(), 'e'); });
BKBENCH_CAPTURE(BM_scan, anchor_count_loop, Letters, [](const std::string& s) {
  return Loop(s, uint64_t{0}, [](uint64_t n, char c) { return n + (c == 'e'); });
});
BKBENCH_CAPTURE(BM_scan, anchor_count_memchr, Letters, [](const std::string& s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  uint64_t n = 0;
  while ((p = static_cast<const char*>(std::memchr(p, 'e', end - p))) != nullptr) {
    ++n;
    ++p;
  }
  return n;
});

// The measured count against the file unit's AVX2 count, on the same bytes.
BKBENCH_CAPTURE(BM_scan, str_count_occurrence_n, Letters, [](const std::string& s) {
  return str_count_occurrence_n(s.data(), s.size(), 'e');
});
BKBENCH_CAPTURE(BM_scan, anchor_avx2_count, Letters,
                [](const std::string& s) { return bkbench::Avx2Count(s.data(), s.size(), 'e'); });

BKBENCH_CAPTURE(BM_scan, str_count_alpha_n, Printable,
                [](const std::string& s) { return str_count_alpha_n(s.data(), s.size()); });
BKBENCH_CAPTURE(BM_scan, str_count_alpha, Printable,
                [](const std::string& s) { return str_count_alpha(s.c_str()); });
BKBENCH_CAPTURE(BM_scan, anchor_count_alpha_loop, Printable, [](const std::string& s) {
  return Loop(s, uint64_t{0}, [](uint64_t n, char c) {
    return n + ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  });
});

BKBENCH_CAPTURE(BM_scan, str_is_numeric, Digits,
                [](const std::string& s) { return str_is_numeric(s.c_str()); });
BKBENCH_CAPTURE(BM_scan, anchor_is_numeric_loop, Digits, [](const std::string& s) {
  return Loop(s, true, [](bool all, char c) { return all & (c >= '0' && c <= '9'); });
});

// ---- copying ------------------------------------------------------------------

// The copies and concatenations run from 4 KiB (the block comes from the
// heap) to 64 MiB (a fresh mapping, whose first touch of each page faults).
constexpr int64_t kCopySizes[] = {4 << 10, 64 << 10, 1 << 20, 64 << 20};

void CopyArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t n : kCopySizes) b->Arg(n);
}

// The first `full` (scaled) letters, terminated; one text per size.
const std::string& Prefix(int64_t full) {
  static std::string texts[std::size(kCopySizes)];
  for (std::size_t k = 0; k < std::size(kCopySizes); ++k) {
    if (kCopySizes[k] != full) continue;
    if (texts[k].empty()) texts[k] = Letters().substr(0, bkbench::Scaled(full));
    return texts[k];
  }
  std::abort();
}

// Two halves of a prefix, each terminated; writable, as str_concat takes them.
struct Halves {
  std::string a, b;
};

// A run of letters between '[' and ']', after a short lead-in.
const std::string& Bracketed() {
  static const std::string s = "lead-in text [" + Letters() + "] and a tail";
  return s;
}

// The operands of a copy of the range's size, a concatenation of its two
// halves, and an extraction of the bracketed run, and the bytes each moves.
struct CopyOf {
  using Operand = const char*;
  static Operand Make(const benchmark::State& state) { return Prefix(state.range(0)).c_str(); }
  static uint64_t Bytes(Operand s) { return std::strlen(s); }
};
struct ConcatOf {
  using Operand = Halves;
  static Operand Make(const benchmark::State& state) {
    const std::string& s = Prefix(state.range(0));
    return Halves{s.substr(0, s.size() / 2), s.substr(s.size() / 2)};
  }
  static uint64_t Bytes(const Operand& h) { return h.a.size() + h.b.size(); }
};
struct ExtractOf {
  using Operand = const std::string*;
  static Operand Make(const benchmark::State&) { return &Bracketed(); }
  static uint64_t Bytes(Operand) { return Letters().size(); }
};

// Each iteration makes a new text from the operand of Of and releases it.
template <class Of, class Make, class Release>
void BM_new_text(benchmark::State& state, Of, Make make, Release release) {
  typename Of::Operand operand = Of::Make(state);
  for (auto _ : state) {
    char* r = make(operand);
    benchmark::DoNotOptimize(r);
    if (r == nullptr) return state.SkipWithError("no text");
    release(r);
  }
  SetBytes(state, Of::Bytes(operand));
}

constexpr auto kRelease = [](char* r) { deallocate_1D_c(r); };
constexpr auto kFree = [](char* r) { std::free(r); };

// What a copy must do at least: measure, obtain the block, copy.
char* CopyAnchor(const char* s) {
  const size_t n = std::strlen(s);
  auto* r = static_cast<char*>(std::malloc(n + 1));
  if (r != nullptr) std::memcpy(r, s, n + 1);
  return r;
}

BKBENCH_CAPTURE(BM_new_text, str_copy, CopyOf{}, str_copy, kRelease)->Apply(CopyArgs);
BKBENCH_CAPTURE(BM_new_text, anchor_copy, CopyOf{}, CopyAnchor, kFree)->Apply(CopyArgs);
BKBENCH_CAPTURE(BM_new_text, anchor_strdup, CopyOf{}, strdup, kFree)->Apply(CopyArgs);

BKBENCH_CAPTURE(
    BM_new_text, str_concat, ConcatOf{},
    [](Halves& h) { return str_concat(h.a.data(), h.b.data()); }, kRelease)
    ->Apply(CopyArgs);
BKBENCH_CAPTURE(
    BM_new_text, anchor_concat, ConcatOf{},
    [](const Halves& h) {
      const size_t n1 = std::strlen(h.a.c_str()), n2 = std::strlen(h.b.c_str());
      auto* r = static_cast<char*>(std::malloc(n1 + n2 + 1));
      benchmark::DoNotOptimize(r);
      std::memcpy(r, h.a.c_str(), n1);
      std::memcpy(r + n1, h.b.c_str(), n2 + 1);
      benchmark::ClobberMemory();
      return r;
    },
    kFree)
    ->Apply(CopyArgs);

BKBENCH_CAPTURE(
    BM_new_text, str_extract, ExtractOf{},
    [](const std::string* s) { return str_extract(s->c_str(), '[', ']'); }, kRelease);
BKBENCH_CAPTURE(
    BM_new_text, anchor_extract, ExtractOf{},
    [](const std::string* s) {
      const char* b = static_cast<const char*>(std::memchr(s->data(), '[', s->size())) + 1;
      const char* e = static_cast<const char*>(std::memchr(b, ']', s->data() + s->size() - b));
      auto* r = static_cast<char*>(std::malloc(e - b + 1));
      benchmark::DoNotOptimize(r);
      std::memcpy(r, b, e - b);
      r[e - b] = '\0';
      benchmark::ClobberMemory();
      return r;
    },
    kFree);

// ---- searching ------------------------------------------------------------------
//
// Every searcher is timed on the same terminated text and pattern. The
// terminated searches measure both as str_search must: strstr, memmem (given
// the lengths strlen finds) and a plain two-way search, linear in every case,
// as the reference. The measured str_find_n is timed against memmem given the
// lengths.

using SearchFn = bool (*)(const std::string& s, const std::string& p);

bool BySearch(const std::string& s, const std::string& p) {
  return str_search(s.c_str(), p.c_str()) != 0;
}
bool ByStrstr(const std::string& s, const std::string& p) {
  return std::strstr(s.c_str(), p.c_str()) != nullptr;
}
bool ByMemmem(const std::string& s, const std::string& p) {
  return memmem(s.c_str(), std::strlen(s.c_str()), p.c_str(), std::strlen(p.c_str())) != nullptr;
}
bool ByTwoWay(const std::string& s, const std::string& p) {
  const auto* t = reinterpret_cast<const unsigned char*>(s.c_str());
  const auto* q = reinterpret_cast<const unsigned char*>(p.c_str());
  return basekit::internal::search::TwoWay(q, std::strlen(p.c_str()))
             .find(t, std::strlen(s.c_str()), 0) != basekit::internal::search::kNone;
}
bool ByFindN(const std::string& s, const std::string& p) {
  return str_find_n(s.data(), s.size(), p.data(), p.size()) >= 0;
}
bool ByMemmemN(const std::string& s, const std::string& p) {
  return memmem(s.data(), s.size(), p.data(), p.size()) != nullptr;
}

struct SearchCase {
  std::string* text;  // shared between cases; a planted pattern is undone
  std::string pattern;
  uint64_t plant_at;  // where the pattern is written for the run, or npos
  bool want;
};

// Random text over the first k letters, one per alphabet.
std::string& RandomLetters(int k) {
  static std::string texts[27];
  if (texts[k].empty()) {
    const std::string alphabet(kLower, k);
    texts[k] = RandomText(bkbench::Scaled(kText), alphabet.c_str(), 40 + k);
  }
  return texts[k];
}

// random: a pattern of m letters of the text's alphabet that the text does
// not hold (for m = 4, whose every pattern occurs, with a '#' as its second
// character), absent, or planted 1 KiB before the end of the text.
SearchCase RandomCase(int k, uint64_t m, bool present) {
  std::string& text = RandomLetters(k);
  if (m > text.size() / 2) m = text.size() / 2;
  const std::string alphabet(kLower, k);
  std::string p;
  for (uint64_t seed = 1;; ++seed) {
    p = RandomText(m, alphabet.c_str(), 1000 * m + seed);
    if (m <= 4 && m > 1) p[1] = '#';
    if (memmem(text.data(), text.size(), p.data(), p.size()) == nullptr) break;
  }
  const uint64_t at = text.size() - m - std::min<uint64_t>(1024, text.size() - m);
  return SearchCase{&text, p, present ? at : std::string::npos, present};
}

// The linearity families, on texts of one period repeated: (ab)^n against
// (ab)^(m/2) c and a^n against a^(m-1) b (the last character breaks every
// partial match), which the filter dismisses by their rare character, and
// (ab)^n against (ab)^(m/4) b (ab)^(m/4), on which every other position is a
// candidate that fails half way, so that the filter's budget runs out and
// two-way takes over.
std::string& Periodic(const char* unit) {
  static std::string ab, a;
  std::string& t = unit[1] ? ab : a;
  if (t.empty()) {
    const uint64_t n = bkbench::Scaled(kText);
    t.reserve(n);
    while (t.size() < n) t += unit;
    t.resize(n);
  }
  return t;
}

SearchCase FamilyCase(char family, uint64_t m) {
  std::string& text = Periodic(family == 'a' ? "a" : "ab");
  if (m > text.size() / 4) m = text.size() / 4 & ~uint64_t{1};
  std::string p;
  if (family == 'b') {
    for (uint64_t i = 0; i < m / 2; ++i) p += "ab";
    p += 'c';
  } else if (family == 'a') {
    p.assign(m - 1, 'a');
    p += 'b';
  } else {
    for (uint64_t i = 0; i < m / 4; ++i) p += "ab";
    p += 'b' + p;
  }
  return SearchCase{&text, p, std::string::npos, false};
}

void RunSearch(benchmark::State& state, const SearchCase& c, SearchFn fn) {
  std::string& text = *c.text;
  std::string saved;
  if (c.plant_at != std::string::npos) {
    saved = text.substr(c.plant_at, c.pattern.size());
    text.replace(c.plant_at, c.pattern.size(), c.pattern);
  }
  for (auto _ : state) {
    bool r = fn(text, c.pattern);
    benchmark::DoNotOptimize(r);
    if (r != c.want) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  if (c.plant_at != std::string::npos) text.replace(c.plant_at, saved.size(), saved);
  SetBytes(state, c.plant_at != std::string::npos ? c.plant_at + c.pattern.size() : text.size());
}

const struct {
  const char* name;
  SearchFn fn;
} kSearchers[] = {
    {"BM_str_search", BySearch},    {"BM_anchor_strstr", ByStrstr},
    {"BM_anchor_memmem", ByMemmem}, {"BM_anchor_two_way", ByTwoWay},
    {"BM_str_find_n", ByFindN},     {"BM_anchor_memmem_n", ByMemmemN},
};

// Each case is made once, on its first run, and kept by its name.
const SearchCase& Case(const std::string& key, SearchCase (*make)(int, uint64_t, bool), int k,
                       uint64_t m, bool present) {
  static std::map<std::string, SearchCase> cases;
  auto it = cases.find(key);
  if (it == cases.end()) it = cases.emplace(key, make(k, m, present)).first;
  return it->second;
}

SearchCase MakeFamily(int family, uint64_t m, bool) {
  return FamilyCase(static_cast<char>(family), m);
}

// Calls f(family, m, key) for each case of the linearity families, keyed
// <family>_m<m>.
template <class F>
void ForEachFamily(F f) {
  for (const char family : {'b', 'a', 'm'})
    for (const uint64_t m : {64, 512, 4096, 8192}) {
      const char* stem = family == 'b' ? "abc" : family == 'a' ? "aab" : "abb";
      f(family, m, std::string(stem) + "_m" + std::to_string(m));
    }
}

// Registered by hand: one name per searcher and case, r<k>_m<m>_<absent|present>
// and <family>_m<m>.
const int kRegistered = [] {
  for (const auto& who : kSearchers) {
    for (const int k : {4, 26})
      for (const uint64_t m : {4, 16, 64, 1024})
        for (const bool present : {false, true}) {
          std::string key = "r";  // appended, not "r" + ..., which gcc 12 warns about
          key += std::to_string(k) + "_m" + std::to_string(m) + (present ? "_present" : "_absent");
          benchmark::RegisterBenchmark((std::string(who.name) + "/" + key).c_str(),
                                       [=, fn = who.fn](benchmark::State& st) {
                                         RunSearch(st, Case(key, RandomCase, k, m, present), fn);
                                       });
        }
    // strstr is quadratic on the families (seconds per run at m = 4096): it
    // runs at the smallest m only.
    const bool quadratic = who.fn == ByStrstr;
    ForEachFamily([&](char family, uint64_t m, const std::string& key) {
      if (quadratic && m != 64) return;
      benchmark::RegisterBenchmark((std::string(who.name) + "/" + key).c_str(),
                                   [=, fn = who.fn](benchmark::State& st) {
                                     RunSearch(st, Case(key, MakeFamily, family, m, false), fn);
                                   });
    });
  }
  return 0;
}();

// ---- counting a pattern -----------------------------------------------------------
//
// The non-overlapping occurrences of a pattern against a loop of memmem calls,
// each from the end of the last occurrence: on the random texts for a piece
// of the text as the pattern (over 4 letters, m = 4 occurs every 256 bytes or
// so), and on the linearity families.

using CountFn = uint64_t (*)(const std::string& s, const std::string& p);

uint64_t ByCountPattern(const std::string& s, const std::string& p) {
  return str_count_pattern(s.c_str(), p.c_str());
}
uint64_t ByCountPatternN(const std::string& s, const std::string& p) {
  return str_count_pattern_n(s.data(), s.size(), p.data(), p.size());
}
uint64_t ByMemmemLoop(const std::string& s, const std::string& p) {
  uint64_t k = 0;
  const char* at = s.data();
  const char* const end = s.data() + s.size();
  while ((at = static_cast<const char*>(memmem(at, end - at, p.data(), p.size()))) != nullptr) {
    ++k;
    at += p.size();
  }
  return k;
}

SearchCase CountCase(int k, uint64_t m, bool) {
  std::string& text = RandomLetters(k);
  return SearchCase{&text, text.substr(text.size() / 2, m), std::string::npos, true};
}

void RunCount(benchmark::State& state, const SearchCase& c, CountFn fn) {
  const uint64_t want = ByMemmemLoop(*c.text, c.pattern);
  for (auto _ : state) {
    uint64_t r = fn(*c.text, c.pattern);
    benchmark::DoNotOptimize(r);
    if (r != want) {
      state.SkipWithError("wrong count");
      break;
    }
  }
  SetBytes(state, c.text->size());
}

const struct {
  const char* name;
  CountFn fn;
} kCounters[] = {
    {"BM_str_count_pattern", ByCountPattern},
    {"BM_str_count_pattern_n", ByCountPatternN},
    {"BM_anchor_memmem_loop", ByMemmemLoop},
};

// Registered by hand as the searches are: c<k>_m<m> and <family>_m<m>.
const int kCountsRegistered = [] {
  for (const auto& who : kCounters) {
    for (const int k : {4, 26})
      for (const uint64_t m : {4, 16}) {
        std::string key = "c";  // appended, as above
        key += std::to_string(k) + "_m" + std::to_string(m);
        benchmark::RegisterBenchmark((std::string(who.name) + "/" + key).c_str(),
                                     [=, fn = who.fn](benchmark::State& st) {
                                       RunCount(st, Case(key, CountCase, k, m, true), fn);
                                     });
      }
    ForEachFamily([&](char family, uint64_t m, const std::string& key) {
      benchmark::RegisterBenchmark((std::string(who.name) + "/" + key).c_str(),
                                   [=, fn = who.fn](benchmark::State& st) {
                                     RunCount(st, Case(key, MakeFamily, family, m, false), fn);
                                   });
    });
  }
  return 0;
}();

// Scaling: the time per byte of a search through 1 KiB to 1 GiB of random
// letters for an absent pattern of 16, the prefixes of one text cut by a
// terminator written for the run; str_search and the C library's strstr on
// the same text.
struct ScaleCase {
  std::string text, pattern;
};
ScaleCase& SearchScaleCase() {
  static ScaleCase c;
  if (c.text.empty()) {
    c.text = RandomText(bkbench::Scaled(uint64_t{1} << 30, 1 << 10), kLower, 77);
    for (uint64_t seed = 1;; ++seed) {
      c.pattern = RandomText(16, kLower, seed);
      if (memmem(c.text.data(), c.text.size(), c.pattern.data(), c.pattern.size()) == nullptr) {
        break;
      }
    }
  }
  return c;
}
template <typename Found>
void SearchScale(benchmark::State& state, Found found) {
  std::string& text = SearchScaleCase().text;
  const std::string& pattern = SearchScaleCase().pattern;
  const uint64_t n = std::min<uint64_t>(bkbench::ScaleBytes(state), text.size());
  const char saved = text[n];
  text[n] = '\0';
  for (auto _ : state) {
    const bool r = found(text.c_str(), pattern.c_str());
    benchmark::DoNotOptimize(r);
    if (r) {
      state.SkipWithError("found an absent pattern");
      break;
    }
  }
  text[n] = saved;
  SetBytes(state, n);
}
void BM_str_search_scale(benchmark::State& state) {
  SearchScale(state, [](const char* t, const char* p) { return str_search(t, p) != 0; });
}
void BM_anchor_strstr_scale(benchmark::State& state) {
  SearchScale(state, [](const char* t, const char* p) { return std::strstr(t, p) != nullptr; });
}
BKBENCH_SCALE(BM_str_search_scale);
BKBENCH_SCALE(BM_anchor_strstr_scale);

}  // namespace
