// Texts: measuring, counting, copying, concatenating, extracting and
// searching 64 MiB texts against the libc primitives and plain loops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// ---- measuring ----------------------------------------------------------------

void BM_str_length(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    uint64_t n = str_length(s.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_str_length);

void BM_anchor_strlen(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    size_t n = std::strlen(s.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_strlen);

// ---- counting and classifying, against loops over a known length --------------

void BM_str_count_occurrence(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    uint64_t n = str_count_occurrence(s.c_str(), 'e');
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_str_count_occurrence);

void BM_anchor_count_loop(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    const char* p = s.data();
    const size_t len = s.size();
    uint64_t n = 0;
    for (size_t i = 0; i < len; ++i) n += p[i] == 'e';
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_count_loop);

void BM_anchor_count_memchr(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    const char* p = s.data();
    const char* const end = p + s.size();
    uint64_t n = 0;
    while ((p = static_cast<const char*>(std::memchr(p, 'e', end - p))) != nullptr) {
      ++n;
      ++p;
    }
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_count_memchr);

void BM_str_count_alpha(benchmark::State& state) {
  const std::string& s = Printable();
  for (auto _ : state) {
    uint64_t n = str_count_alpha(s.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_str_count_alpha);

void BM_anchor_count_alpha_loop(benchmark::State& state) {
  const std::string& s = Printable();
  for (auto _ : state) {
    const char* p = s.data();
    const size_t len = s.size();
    uint64_t n = 0;
    for (size_t i = 0; i < len; ++i)
      n += (p[i] >= 'a' && p[i] <= 'z') || (p[i] >= 'A' && p[i] <= 'Z');
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_count_alpha_loop);

void BM_str_is_numeric(benchmark::State& state) {
  const std::string& s = Digits();
  for (auto _ : state) {
    uint64_t n = str_is_numeric(s.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_str_is_numeric);

void BM_anchor_is_numeric_loop(benchmark::State& state) {
  const std::string& s = Digits();
  for (auto _ : state) {
    const char* p = s.data();
    const size_t len = s.size();
    bool all = true;
    for (size_t i = 0; i < len; ++i) all &= p[i] >= '0' && p[i] <= '9';
    benchmark::DoNotOptimize(all);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_is_numeric_loop);

// ---- copying ------------------------------------------------------------------

// What a copy must do at least: measure, obtain the block, copy.
char* CopyAnchor(const char* s) {
  const size_t n = std::strlen(s);
  auto* r = static_cast<char*>(std::malloc(n + 1));
  if (r != nullptr) std::memcpy(r, s, n + 1);
  return r;
}

void BM_str_copy(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    char* r = str_copy(s.c_str());
    benchmark::DoNotOptimize(r);
    if (r == nullptr) return state.SkipWithError("str_copy failed");
    deallocate_1D_c(r);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_str_copy);

void BM_anchor_copy(benchmark::State& state) {
  const std::string& s = Letters();
  for (auto _ : state) {
    char* r = CopyAnchor(s.c_str());
    benchmark::DoNotOptimize(r);
    std::free(r);
  }
  SetBytes(state, s.size());
}
BENCHMARK(BM_anchor_copy);

// Two halves of the letters, each terminated.
struct Halves {
  std::string a, b;
};
const Halves& Parts() {
  static const Halves h = [] {
    const std::string& s = Letters();
    return Halves{s.substr(0, s.size() / 2), s.substr(s.size() / 2)};
  }();
  return h;
}

void BM_str_concat(benchmark::State& state) {
  Halves h = Parts();  // str_concat takes writable texts
  for (auto _ : state) {
    char* r = str_concat(h.a.data(), h.b.data());
    benchmark::DoNotOptimize(r);
    if (r == nullptr) return state.SkipWithError("str_concat failed");
    deallocate_1D_c(r);
  }
  SetBytes(state, h.a.size() + h.b.size());
}
BENCHMARK(BM_str_concat);

void BM_anchor_concat(benchmark::State& state) {
  const Halves& h = Parts();
  for (auto _ : state) {
    const size_t n1 = std::strlen(h.a.c_str()), n2 = std::strlen(h.b.c_str());
    auto* r = static_cast<char*>(std::malloc(n1 + n2 + 1));
    benchmark::DoNotOptimize(r);
    std::memcpy(r, h.a.c_str(), n1);
    std::memcpy(r + n1, h.b.c_str(), n2 + 1);
    benchmark::ClobberMemory();
    std::free(r);
  }
  SetBytes(state, h.a.size() + h.b.size());
}
BENCHMARK(BM_anchor_concat);

// A run of letters between '[' and ']', after a short lead-in.
const std::string& Bracketed() {
  static const std::string s = "lead-in text [" + Letters() + "] and a tail";
  return s;
}

void BM_str_extract(benchmark::State& state) {
  const std::string& s = Bracketed();
  for (auto _ : state) {
    char* r = str_extract(s.c_str(), '[', ']');
    benchmark::DoNotOptimize(r);
    if (r == nullptr) return state.SkipWithError("str_extract failed");
    deallocate_1D_c(r);
  }
  SetBytes(state, Letters().size());
}
BENCHMARK(BM_str_extract);

void BM_anchor_extract(benchmark::State& state) {
  const std::string& s = Bracketed();
  for (auto _ : state) {
    const char* b = static_cast<const char*>(std::memchr(s.data(), '[', s.size())) + 1;
    const char* e = static_cast<const char*>(std::memchr(b, ']', s.data() + s.size() - b));
    auto* r = static_cast<char*>(std::malloc(e - b + 1));
    benchmark::DoNotOptimize(r);
    std::memcpy(r, b, e - b);
    r[e - b] = '\0';
    benchmark::ClobberMemory();
    std::free(r);
  }
  SetBytes(state, Letters().size());
}
BENCHMARK(BM_anchor_extract);

// ---- searching ------------------------------------------------------------------

struct SearchCase {
  std::string text, pattern;
};

// random_m16: letters and an absent pattern of 16 letters, so that the whole
// text is read. periodic_m<m>: a text of a's and a^(m-1)b, the input on
// which a scan that restarts after a broken partial match takes n*m steps.
const SearchCase& Search(const std::string& which) {
  static SearchCase random_case, periodic64, periodic4096;
  if (which == "random_m16") {
    if (random_case.text.empty()) {
      random_case.text = Letters();
      for (uint64_t seed = 7;; ++seed) {
        random_case.pattern = RandomText(16, kLower, seed);
        if (std::strstr(random_case.text.c_str(), random_case.pattern.c_str()) == nullptr) break;
      }
    }
    return random_case;
  }
  SearchCase& c = which == "periodic_m64" ? periodic64 : periodic4096;
  if (c.text.empty()) {
    const uint64_t n = bkbench::Scaled(kText);
    uint64_t m = which == "periodic_m64" ? 64 : 4096;
    if (m > n / 2) m = n / 2;
    c.text.assign(n, 'a');
    c.pattern.assign(m - 1, 'a');
    c.pattern += 'b';
  }
  return c;
}

void BM_str_search(benchmark::State& state, const char* which) {
  const SearchCase& c = Search(which);
  for (auto _ : state) {
    uint64_t r = str_search(c.text.c_str(), c.pattern.c_str());
    benchmark::DoNotOptimize(r);
    if (r != 0) return state.SkipWithError("str_search found an absent pattern");
  }
  SetBytes(state, c.text.size());
}
BENCHMARK_CAPTURE(BM_str_search, random_m16, "random_m16");
BENCHMARK_CAPTURE(BM_str_search, periodic_m64, "periodic_m64");
BENCHMARK_CAPTURE(BM_str_search, periodic_m4096, "periodic_m4096");

void BM_anchor_strstr(benchmark::State& state, const char* which) {
  const SearchCase& c = Search(which);
  for (auto _ : state) {
    const char* r = std::strstr(c.text.c_str(), c.pattern.c_str());
    benchmark::DoNotOptimize(r);
  }
  SetBytes(state, c.text.size());
}
BENCHMARK_CAPTURE(BM_anchor_strstr, random_m16, "random_m16");
BENCHMARK_CAPTURE(BM_anchor_strstr, periodic_m64, "periodic_m64");
BENCHMARK_CAPTURE(BM_anchor_strstr, periodic_m4096, "periodic_m4096");

}  // namespace
