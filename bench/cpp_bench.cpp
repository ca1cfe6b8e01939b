// The C++ layer: each C++ call beside the C call it stands for, on the same
// operands, with the release a careful C caller writes (a null test, then the
// routine of its kind) against the handle's destructor. The operations are
// small, so that what the layer could add per call is not hidden by the work.
#include <basekit/basekit.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Being a power of two, it lets i & (kValues - 1) stand for a remainder: call 1024 comes back to
// value 0.
constexpr unsigned kValues = 1024;  // a power of two

const std::vector<int64_t>& Values() {
  static const std::vector<int64_t> v = [] {
    std::vector<int64_t> out(kValues);
    bkbench::Rng rng(14);
    // The shift runs from 0 to 63 and starts again, so the values range from 64 significant bits
    // down to one. Only a shift of 0 can leave the top bit set, so negative values can occur just
    // at indexes that are multiples of 64.
    for (unsigned i = 0; i < kValues; ++i) out[i] = static_cast<int64_t>(rng.next() >> (i & 63));
    return out;
  }();
  return v;
}

// A 64-character text, and a 4 KiB one that holds no "needle".
const std::string& Short() {
  static const std::string s(64, 'q');
  return s;
}
const std::string& Haystack() {
  static const std::string s = [] {
    std::string t(4096, ' ');
    bkbench::Rng rng(15);
    for (char& c : t) c = static_cast<char>('a' + rng.next() % 26);
    return t;
  }();
  return s;
}
// The exclamation marks cannot occur in a text of lowercase letters, so a search finds no match,
// whatever the generator produced.
constexpr const char* kNeedle = "needle!!";

// A 4 KiB file in the scratch directory.
const std::string& SmallFile() {
  static const std::string path = [] {
    const std::string p = bkbench::ScratchPath("cpp_small.txt");
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || std::fwrite(Haystack().data(), 1, Haystack().size(), f) != 4096 ||
        std::fclose(f) != 0) {
      std::perror("bench: writing the small file");
      std::exit(1);
    }
    return p;
  }();
  return path;
}

// Both sides of a comparison run through this one loop, so its overhead is the same for each. One
// call of f counts as one item, which makes the reported rate calls per second.
template <class F>
void Calls(benchmark::State& state, F&& f) {
  for (auto _ : state) f();
  state.SetItemsProcessed(state.iterations());
}

// Calls per second of a C routine that makes a new object from the operand
// (got once, before the timing) and of its release, beside the layer's call,
// whose handle releases the object.
template <class Operand, class Make, class Release>
void BM_c_new(benchmark::State& state, Operand operand, Make make, Release release) {
  // Runs ahead of the timed loop, so building a text or writing the small file on first use is not
  // measured.
  const auto x = operand();
  Calls(state, [&] {
    // DoNotOptimize makes the pointer count as used, which keeps the compiler from dropping the
    // creation. The null test belongs to the measured cost, as it is part of what the C caller
    // writes.
    auto* r = make(x);
    benchmark::DoNotOptimize(r);
    if (r != nullptr) release(r);
  });
}

// The handle lives inside the lambda, so its destructor runs at the end of each call and the
// release is timed, as in BM_c_new.
template <class Operand, class Make>
void BM_cpp_new(benchmark::State& state, Operand operand, Make make) {
  const auto x = operand();
  Calls(state, [&] {
    const auto h = make(x);
    benchmark::DoNotOptimize(h.get());
  });
}

// Fills the operand slot for makers that need no input; their lambdas take the int and ignore it.
constexpr auto kNone = [] { return 0; };
// The pointer stays valid for the whole run because the string behind it is a static that is not
// changed after it is built.
constexpr auto kShort = [] { return Short().c_str(); };
constexpr auto kSmallFile = [] { return SmallFile().c_str(); };

// ---- crypt ------------------------------------------------------------------------

void BM_anchor_c_dec_to_bin(benchmark::State& state) {
  // Fetched before the loop, so the first use that fills the table is not timed. BM_cpp_dec_to_bin
  // walks the same values in the same order.
  const int64_t* v = Values().data();
  unsigned i = 0;
  Calls(state, [&] {
    uint64_t l = 0;
    t_bit* b = dec_to_bin(v[i++ & (kValues - 1)], &l);
    benchmark::DoNotOptimize(b);
    if (b != nullptr) bit_destroy(b);
  });
}
BENCHMARK(BM_anchor_c_dec_to_bin);

void BM_cpp_dec_to_bin(benchmark::State& state) {
  const int64_t* v = Values().data();
  unsigned i = 0;
  Calls(state, [&] {
    const basekit::bits b = basekit::dec_to_bin(v[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(b.get());
  });
}
BENCHMARK(BM_cpp_dec_to_bin);

void BM_anchor_c_binw_add(benchmark::State& state) {
  // The operands are made once and released after the loop, leaving just the addition and the
  // release of its result in the timing. The sum is 1, from operands of opposite sign.
  t_binw* a = dec_to_binw(-150);
  t_binw* b = dec_to_binw(151);
  Calls(state, [&] {
    t_binw* s = binw_add(a, b);
    benchmark::DoNotOptimize(s);
    if (s != nullptr) binw_destroy(s);
  });
  binw_destroy(a);
  binw_destroy(b);
}
BENCHMARK(BM_anchor_c_binw_add);

void BM_cpp_add_words(benchmark::State& state) {
  const basekit::word a = basekit::dec_to_binw(-150);
  // Same operands as the C anchor. The handles release them when the function returns, after the
  // timed loop has ended.
  const basekit::word b = basekit::dec_to_binw(151);
  Calls(state, [&] {
    const basekit::word s = basekit::add(a, b);
    benchmark::DoNotOptimize(s.get());
  });
}
BENCHMARK(BM_cpp_add_words);

// ---- ptrop ------------------------------------------------------------------------

BKBENCH_CAPTURE(
    BM_c_new, anchor_c_allocate_1D_d, kNone, [](int) { return allocate_1D_d(1000); },
    deallocate_1D_d);
BKBENCH_CAPTURE(BM_cpp_new, cpp_zeros_1D_d, kNone,
                [](int) { return basekit::zeros<double>(1000); });

// The release needs the 16 as well as the pointer, so a lambda supplies it and gives BM_c_new the
// one-argument form it calls.
BKBENCH_CAPTURE(
    BM_c_new, anchor_c_allocate_2D_i, kNone, [](int) { return allocate_2D_i(16, 16); },
    [](int** p) { deallocate_2D_i(p, 16); });
BKBENCH_CAPTURE(BM_cpp_new, cpp_zeros_2D_i, kNone, [](int) { return basekit::zeros<int>(16, 16); });

BKBENCH_CAPTURE(
    BM_c_new, anchor_c_create_3D_ld, kNone, [](int) { return create_3D_ld(4, 4, 8); },
    destroy_3D_ld);
// The extents must match those of the C anchor above, 4 x 4 x 8 or 128 elements, or the two times
// would not compare.
BKBENCH_CAPTURE(BM_cpp_new, cpp_zeros_descriptor_3D_ld, kNone,
                [](int) { return basekit::zeros_descriptor<long double>(4, 4, 8); });

// ---- str ----------------------------------------------------------------------------

BKBENCH_CAPTURE(BM_c_new, anchor_c_str_copy, kShort, str_copy, deallocate_1D_c);
BKBENCH_CAPTURE(BM_cpp_new, cpp_copy, kShort, [](const char* s) { return basekit::copy(s); });

// Nothing is allocated here, so BM_c_new does not fit and the loop is written out. With no match
// in the 4096 characters, the result is the same on each call.
void BM_anchor_c_str_search(benchmark::State& state) {
  const char* s = Haystack().c_str();
  Calls(state, [&] {
    const uint64_t r = str_search(s, kNeedle);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_anchor_c_str_search);

void BM_cpp_search(benchmark::State& state) {
  const char* s = Haystack().c_str();
  Calls(state, [&] {
    const bool r = basekit::search(s, kNeedle);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_cpp_search);

// The copy from strda_copy goes back through destroy_1D_c, while the one from str_copy above goes
// through deallocate_1D_c; each maker keeps the release of its own kind.
BKBENCH_CAPTURE(BM_c_new, anchor_c_strda_copy, kShort, strda_copy, destroy_1D_c);
BKBENCH_CAPTURE(BM_cpp_new, cpp_hold, kShort, [](const char* s) { return basekit::hold(s); });

// ---- dictionnary, file, tim ---------------------------------------------------------------

BKBENCH_CAPTURE(
    BM_c_new, anchor_c_dictionnary_create, kNone, [](int) { return dictionnary_create(); },
    dictionnary_destroy);
BKBENCH_CAPTURE(BM_cpp_new, cpp_make_dictionary, kNone,
                [](int) { return basekit::make_dictionary(); });

// The path is the operand, so each call reads the 4 KiB file anew; only the writing of the file is
// left out of the timing.
BKBENCH_CAPTURE(BM_c_new, anchor_c_file_to_string_2, kSmallFile, file_to_string_2, deallocate_1D_c);
BKBENCH_CAPTURE(BM_cpp_new, cpp_read_file, kSmallFile,
                [](const char* p) { return basekit::read_file(p); });

void BM_anchor_c_time_add(benchmark::State& state) {
  t_time* a = time_create_structure();
  // Fills the structure once, before the loop. The call then adds it to itself, and each sum is a
  // separate object released in the same iteration.
  time_format(100000000, a);
  Calls(state, [&] {
    t_time* s = time_add(a, a);
    benchmark::DoNotOptimize(s);
    if (s != nullptr) time_destroy_structure(s);
  });
  time_destroy_structure(a);
}
BENCHMARK(BM_anchor_c_time_add);

void BM_cpp_add_durations(benchmark::State& state) {
  // The same 100000000 as in the C anchor, so both sides add equal durations.
  const basekit::duration a = basekit::make_duration(100000000);
  Calls(state, [&] {
    const basekit::duration s = basekit::add(a, a);
    benchmark::DoNotOptimize(s.get());
  });
}
BENCHMARK(BM_cpp_add_durations);

}  // namespace
