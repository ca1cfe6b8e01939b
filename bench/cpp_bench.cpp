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

constexpr unsigned kValues = 1024;  // a power of two

const std::vector<int64_t>& Values() {
  static const std::vector<int64_t> v = [] {
    std::vector<int64_t> out(kValues);
    bkbench::Rng rng(14);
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

template <class F>
void Calls(benchmark::State& state, F&& f) {
  for (auto _ : state) f();
  state.SetItemsProcessed(state.iterations());
}

// ---- crypt ------------------------------------------------------------------------

void BM_anchor_c_dec_to_bin(benchmark::State& state) {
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
  const basekit::word b = basekit::dec_to_binw(151);
  Calls(state, [&] {
    const basekit::word s = basekit::add(a, b);
    benchmark::DoNotOptimize(s.get());
  });
}
BENCHMARK(BM_cpp_add_words);

// ---- ptrop ------------------------------------------------------------------------

void BM_anchor_c_allocate_1D_d(benchmark::State& state) {
  Calls(state, [&] {
    double* p = allocate_1D_d(1000);
    benchmark::DoNotOptimize(p);
    if (p != nullptr) deallocate_1D_d(p);
  });
}
BENCHMARK(BM_anchor_c_allocate_1D_d);

void BM_cpp_zeros_1D_d(benchmark::State& state) {
  Calls(state, [&] {
    const auto a = basekit::zeros<double>(1000);
    benchmark::DoNotOptimize(a.get());
  });
}
BENCHMARK(BM_cpp_zeros_1D_d);

void BM_anchor_c_allocate_2D_i(benchmark::State& state) {
  Calls(state, [&] {
    int** p = allocate_2D_i(16, 16);
    benchmark::DoNotOptimize(p);
    if (p != nullptr) deallocate_2D_i(p, 16);
  });
}
BENCHMARK(BM_anchor_c_allocate_2D_i);

void BM_cpp_zeros_2D_i(benchmark::State& state) {
  Calls(state, [&] {
    const auto a = basekit::zeros<int>(16, 16);
    benchmark::DoNotOptimize(a.get());
  });
}
BENCHMARK(BM_cpp_zeros_2D_i);

void BM_anchor_c_create_3D_ld(benchmark::State& state) {
  Calls(state, [&] {
    t_3Dld* r = create_3D_ld(4, 4, 8);
    benchmark::DoNotOptimize(r);
    if (r != nullptr) destroy_3D_ld(r);
  });
}
BENCHMARK(BM_anchor_c_create_3D_ld);

void BM_cpp_zeros_descriptor_3D_ld(benchmark::State& state) {
  Calls(state, [&] {
    const auto d = basekit::zeros_descriptor<long double>(4, 4, 8);
    benchmark::DoNotOptimize(d.get());
  });
}
BENCHMARK(BM_cpp_zeros_descriptor_3D_ld);

// ---- str ----------------------------------------------------------------------------

void BM_anchor_c_str_copy(benchmark::State& state) {
  const char* s = Short().c_str();
  Calls(state, [&] {
    char* c = str_copy(s);
    benchmark::DoNotOptimize(c);
    if (c != nullptr) deallocate_1D_c(c);
  });
}
BENCHMARK(BM_anchor_c_str_copy);

void BM_cpp_copy(benchmark::State& state) {
  const char* s = Short().c_str();
  Calls(state, [&] {
    const basekit::text c = basekit::copy(s);
    benchmark::DoNotOptimize(c.get());
  });
}
BENCHMARK(BM_cpp_copy);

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

void BM_anchor_c_strda_copy(benchmark::State& state) {
  const char* s = Short().c_str();
  Calls(state, [&] {
    t_1Dc* d = strda_copy(s);
    benchmark::DoNotOptimize(d);
    if (d != nullptr) destroy_1D_c(d);
  });
}
BENCHMARK(BM_anchor_c_strda_copy);

void BM_cpp_hold(benchmark::State& state) {
  const char* s = Short().c_str();
  Calls(state, [&] {
    const basekit::held_text d = basekit::hold(s);
    benchmark::DoNotOptimize(d.get());
  });
}
BENCHMARK(BM_cpp_hold);

// ---- dictionnary, file, tim ---------------------------------------------------------------

void BM_anchor_c_dictionnary_create(benchmark::State& state) {
  Calls(state, [&] {
    t_dictionnary* d = dictionnary_create();
    benchmark::DoNotOptimize(d);
    if (d != nullptr) dictionnary_destroy(d);
  });
}
BENCHMARK(BM_anchor_c_dictionnary_create);

void BM_cpp_make_dictionary(benchmark::State& state) {
  Calls(state, [&] {
    const basekit::dictionary d = basekit::make_dictionary();
    benchmark::DoNotOptimize(d.get());
  });
}
BENCHMARK(BM_cpp_make_dictionary);

void BM_anchor_c_file_to_string_2(benchmark::State& state) {
  const char* p = SmallFile().c_str();
  Calls(state, [&] {
    char* s = file_to_string_2(p);
    benchmark::DoNotOptimize(s);
    if (s != nullptr) deallocate_1D_c(s);
  });
}
BENCHMARK(BM_anchor_c_file_to_string_2);

void BM_cpp_read_file(benchmark::State& state) {
  const char* p = SmallFile().c_str();
  Calls(state, [&] {
    const basekit::text s = basekit::read_file(p);
    benchmark::DoNotOptimize(s.get());
  });
}
BENCHMARK(BM_cpp_read_file);

void BM_anchor_c_time_add(benchmark::State& state) {
  t_time* a = time_create_structure();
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
  const basekit::duration a = basekit::make_duration(100000000);
  Calls(state, [&] {
    const basekit::duration s = basekit::add(a, a);
    benchmark::DoNotOptimize(s.get());
  });
}
BENCHMARK(BM_cpp_add_durations);

}  // namespace
