// Typed arrays: allocation against calloc and against the same allocations
// made with malloc+memset; listings to a file against a printf loop of the
// same format and, when fmt is installed, fmt::format_to into a buffer
// written in 64 KiB blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "basekit/ptrop.h"
#include "bench_support.h"

#ifdef BKBENCH_HAVE_FMT
#include <fmt/format.h>
#endif

namespace {

// Registers pairs of timings with Google Benchmark: a library routine and an anchor that does the
// same work by plain means. One macro stamps out the allocation pairs for each element type. The
// listing pairs read shared inputs, each built on first use and kept until the program ends, so a
// routine and its anchor print the same values. Both listing loops follow one order: write, flush
// while the clock runs, then pause it to empty the file. A new listing must send its output
// through stdout, or the loops neither redirect nor count it.
constexpr uint64_t kSmall = 1000;         // served from the heap's free lists
// An element count, not bytes: 67,108,864 elements are 64 MiB of char but 512 MiB of double.
constexpr uint64_t kLarge = 64ull << 20;  // mapped afresh whatever the element size
// Together 64 * 64 * 256 = 1,048,576 elements in 4096 separate rows, so the 3D timings are
// dominated by many small blocks. Only kRow goes through Scaled; the two table sizes stay fixed.
constexpr uint64_t kPlanes = 64, kRows = 64, kRow = 256;
constexpr uint64_t kListed = 10'000'000;

// ---- allocation -------------------------------------------------------------

#define BK_ALLOCATE_BENCH(t, T)                                                              \
  void BM_allocate_1D_##t(benchmark::State& state, uint64_t full) {                          \
    const uint64_t n = full == kSmall ? kSmall : bkbench::Scaled(full);                      \
    for (auto _ : state) {                                                                   \
      T* p = allocate_1D_##t(static_cast<long double>(n));                                   \
      benchmark::DoNotOptimize(p);                                                           \
      if (p == nullptr) {                                                                    \
        state.SkipWithError("allocate_1D failed");                                           \
        break;                                                                               \
      }                                                                                      \
      deallocate_1D_##t(p);                                                                  \
    }                                                                                        \
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));                   \
  }                                                                                          \
  void BM_anchor_calloc_##t(benchmark::State& state, uint64_t full) {                        \
    const uint64_t n = full == kSmall ? kSmall : bkbench::Scaled(full);                      \
    for (auto _ : state) {                                                                   \
      void* p = std::calloc(n, sizeof(T));                                                   \
      benchmark::DoNotOptimize(p);                                                           \
      std::free(p);                                                                          \
    }                                                                                        \
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));                   \
  }                                                                                          \
  BENCHMARK_CAPTURE(BM_allocate_1D_##t, small, kSmall);                                      \
  BENCHMARK_CAPTURE(BM_anchor_calloc_##t, small, kSmall);                                    \
  BENCHMARK_CAPTURE(BM_allocate_1D_##t, large, kLarge);                                      \
  BENCHMARK_CAPTURE(BM_anchor_calloc_##t, large, kLarge);                                    \
                                                                                             \
  void BM_allocate_3D_##t(benchmark::State& state) {                                         \
    const uint64_t z = bkbench::Scaled(kRow);                                                \
    for (auto _ : state) {                                                                   \
      T*** p = allocate_3D_##t(kPlanes, kRows, z);                                           \
      benchmark::DoNotOptimize(p);                                                           \
      if (p == nullptr) {                                                                    \
        state.SkipWithError("allocate_3D failed");                                           \
        break;                                                                               \
      }                                                                                      \
      deallocate_3D_##t(p, kPlanes, kRows);                                                  \
    }                                                                                        \
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPlanes * kRows * z)); \
  }                                                                                          \
  /* The same blocks: a plane table, a row table per plane, zeroed rows. */                  \
  void BM_anchor_malloc_memset_3D_##t(benchmark::State& state) {                             \
    const uint64_t z = bkbench::Scaled(kRow);                                                \
    for (auto _ : state) {                                                                   \
      T*** p = static_cast<T***>(std::malloc(kPlanes * sizeof(T**)));                        \
      for (uint64_t i = 0; i < kPlanes; ++i) {                                               \
        p[i] = static_cast<T**>(std::malloc(kRows * sizeof(T*)));                            \
        for (uint64_t j = 0; j < kRows; ++j) {                                               \
          p[i][j] = static_cast<T*>(std::malloc(z * sizeof(T)));                             \
          std::memset(p[i][j], 0, z * sizeof(T));                                            \
        }                                                                                    \
      }                                                                                      \
      benchmark::DoNotOptimize(p);                                                           \
      benchmark::ClobberMemory();                                                            \
      for (uint64_t i = 0; i < kPlanes; ++i)                                                 \
        for (uint64_t j = 0; j < kRows; ++j) std::free(p[i][j]);                             \
      for (uint64_t i = 0; i < kPlanes; ++i) std::free(p[i]);                                \
      std::free(p);                                                                          \
    }                                                                                        \
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPlanes * kRows * z)); \
  }                                                                                          \
  BENCHMARK(BM_allocate_3D_##t);                                                             \
  BENCHMARK(BM_anchor_malloc_memset_3D_##t);

// Each use defines four functions and registers six benchmarks. The first argument is pasted into
// the routine names (c gives allocate_1D_c) and the second sizes the anchors' blocks, so the two
// must name the same element type. The small case skips Scaled and stays at 1000 elements.
BK_ALLOCATE_BENCH(c, char)
BK_ALLOCATE_BENCH(i, int)
BK_ALLOCATE_BENCH(d, double)
BK_ALLOCATE_BENCH(ld, long double)

// ---- listings -----------------------------------------------------------------

const char kTitle[] = "bench";

// Doubles of every size that a listing meets: small and large, negative,
// whole and with six significant decimals and more.
const std::vector<double>& Doubles() {
  // The lambda runs once, on the first call. Callers fetch the reference before their timed loop,
  // so building the set is not charged to whichever benchmark runs first.
  static const std::vector<double> v = [] {
    const uint64_t n = bkbench::Scaled(kListed);
    std::vector<double> d(n);
    bkbench::Rng rng(2);
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t r = rng.next();
      // Shifting by 11 leaves 53 bits, as many as a double's significand holds, so the conversion
      // is exact and the largest result is 1 - 2^-53, not 1.
      const double unit = static_cast<double>(r >> 11) * 0x1p-53;  // [0, 1)
      // The low two bits choose the kind of value. They are among the bits that unit discards, so
      // the choice does not skew its size.
      switch (r & 3) {
        case 0:
          d[i] = unit;
          break;
        case 1:
          d[i] = -unit * 1000.0;
          break;
        case 2:
          d[i] = unit * 1e6;
          break;
        default:
          // The upper 32 bits read as a signed integer, giving whole values from -2^31 to 2^31 -
          // 1: upper bits of 0xFFFFFFFF become -1.0.
          d[i] = static_cast<double>(static_cast<int32_t>(r >> 32));
          break;
      }
    }
    return d;
  }();
  return v;
}

// Times list(), which writes `items` elements to stdout, redirected into
// `file`; the file is emptied between iterations, outside the timing.
template <class List>
void ListingLoop(benchmark::State& state, const char* file, uint64_t items, List list) {
  bkbench::StdoutToFile out(file);
  if (!out.ok()) return state.SkipWithError("cannot redirect stdout");
  uint64_t written = 0;
  for (auto _ : state) {
    list();
    // Flushed while the clock runs, so that output still sitting in the stream's buffer is paid
    // for by the iteration that produced it. Moved below PauseTiming, that share of the writing
    // would go unmeasured.
    written = out.Flush();
    state.PauseTiming();
    out.Rewind();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
  // The size of the last listing alone, not a sum or a rate. A routine and its anchor should show
  // the same number here; a difference means that their formats have drifted apart.
  state.counters["out_bytes"] = static_cast<double>(written);
}

void BM_display_1D_d(benchmark::State& state) {
  const std::vector<double>& v = Doubles();
  ListingLoop(state, "display_1D_d.txt", v.size(),
              [&] { display_1D_d(v.data(), v.size(), kTitle); });
}
BENCHMARK(BM_display_1D_d)->Unit(benchmark::kMillisecond);

void BM_anchor_printf_1D_d(benchmark::State& state) {
  const std::vector<double>& v = Doubles();
  ListingLoop(state, "printf_1D_d.txt", v.size(), [&] {
    std::printf("-----------------%s-----------------\n", kTitle);
    // %f prints six decimals, so 0.5 at index 2 gives "p[2]=0.500000". The cast makes the index
    // match %llu whatever type size_t is.
    for (size_t i = 0; i < v.size(); ++i)
      std::printf("p[%llu]=%f\n", static_cast<unsigned long long>(i), v[i]);
  });
}
BENCHMARK(BM_anchor_printf_1D_d)->Unit(benchmark::kMillisecond);

// A descriptor of about kListed ints in rows of 1000, of every magnitude.
t_2Di* Ints() {
  // Held by a plain pointer and not released. A failed creation is remembered too: later calls
  // return the same null without trying again, which is why each caller tests for it.
  static t_2Di* s = [] {
    const uint64_t n = bkbench::Scaled(kListed);
    const uint64_t y = n < 1000 ? n : 1000;
    // The division drops a remainder: n = 2500 gives 2 rows of 1000, and 500 elements are left
    // out. Callers therefore count items as x * y rather than from kListed. Below 1000 elements
    // there is a single row of n.
    t_2Di* r = create_2D_i(n / y, y);
    // The cast gives both return statements the type t_2Di*; with a bare nullptr the lambda's
    // return type could not be deduced.
    if (r == nullptr || r->da == nullptr) return static_cast<t_2Di*>(nullptr);
    bkbench::Rng rng(3);
    for (uint64_t i = 0; i < r->x; ++i)
      for (uint64_t j = 0; j < r->y; ++j) {
        const uint64_t v = rng.next();
        // The low 32 bits are the signed value and the top five the shift, so the two do not
        // overlap and the shift stays within 0 to 31. Low bits of 1,000,000 shifted by 10 give
        // 976; a shift of 31 leaves only 0 or -1.
        r->da[i][j] = static_cast<int>(static_cast<int32_t>(v) >> (v >> 59));
      }
    return r;
  }();
  return s;
}

void BM_displayda_2D_i(benchmark::State& state) {
  const t_2Di* s = Ints();
  if (s == nullptr) return state.SkipWithError("create_2D_i failed");
  ListingLoop(state, "displayda_2D_i.txt", s->x * s->y, [&] { displayda_2D_i(s, kTitle); });
}
BENCHMARK(BM_displayda_2D_i)->Unit(benchmark::kMillisecond);

void BM_anchor_printf_2D_i(benchmark::State& state) {
  const t_2Di* s = Ints();
  if (s == nullptr) return state.SkipWithError("create_2D_i failed");
  ListingLoop(state, "printf_2D_i.txt", s->x * s->y, [&] {
    std::printf("-----------------%s-----------------\n", kTitle);
    // Row by row, with both indices on every line, for example "da[3][7]=-42".
    for (uint64_t i = 0; i < s->x; ++i)
      for (uint64_t j = 0; j < s->y; ++j)
        std::printf("da[%llu][%llu]=%d\n", static_cast<unsigned long long>(i),
                    static_cast<unsigned long long>(j), s->da[i][j]);
  });
}
BENCHMARK(BM_anchor_printf_2D_i)->Unit(benchmark::kMillisecond);

#ifdef BKBENCH_HAVE_FMT
// What a user of fmt would write: format_to into a memory buffer, written
// out whenever it holds 64 KiB.
template <class Body>
void FmtListing(Body body) {
  // Made anew for each listing, so every iteration pays for its growth. Within a listing clear()
  // keeps the capacity, and later blocks reuse the same memory.
  fmt::memory_buffer buf;
  auto flush = [&] {
    std::fwrite(buf.data(), 1, buf.size(), stdout);
    buf.clear();
  };
  fmt::format_to(std::back_inserter(buf), "-----------------{}-----------------\n", kTitle);
  body(buf, flush);
  // Writes the tail that never reached 64 KiB; without it the last lines of nearly every listing
  // would be lost.
  flush();
}

void BM_anchor_fmt_1D_d(benchmark::State& state) {
  const std::vector<double>& v = Doubles();
  ListingLoop(state, "fmt_1D_d.txt", v.size(), [&] {
    FmtListing([&](fmt::memory_buffer& buf, auto& flush) {
      for (size_t i = 0; i < v.size(); ++i) {
        fmt::format_to(std::back_inserter(buf), "p[{}]={:f}\n", i, v[i]);
        // Tested after the append, so a block may pass the limit by part of a line: 65,530 bytes
        // plus a line of 26 are written as 65,556.
        if (buf.size() >= 65536) flush();
      }
    });
  });
}
BENCHMARK(BM_anchor_fmt_1D_d)->Unit(benchmark::kMillisecond);

void BM_anchor_fmt_2D_i(benchmark::State& state) {
  const t_2Di* s = Ints();
  if (s == nullptr) return state.SkipWithError("create_2D_i failed");
  ListingLoop(state, "fmt_2D_i.txt", s->x * s->y, [&] {
    FmtListing([&](fmt::memory_buffer& buf, auto& flush) {
      for (uint64_t i = 0; i < s->x; ++i)
        for (uint64_t j = 0; j < s->y; ++j) {
          fmt::format_to(std::back_inserter(buf), "da[{}][{}]={}\n", i, j, s->da[i][j]);
          // Tested per element rather than per row, so blocks run across row boundaries.
          if (buf.size() >= 65536) flush();
        }
    });
  });
}
BENCHMARK(BM_anchor_fmt_2D_i)->Unit(benchmark::kMillisecond);
#endif

// Long doubles that a double does not hold: 64 significant bits, of
// magnitudes from 2^-20 to 2^60, either sign.
const std::vector<long double>& WideLongDoubles() {
  static const std::vector<long double> v = [] {
    // A quarter of the count used for doubles: 2,500,000 elements before scaling.
    const uint64_t n = bkbench::Scaled(kListed / 4);
    std::vector<long double> d(n);
    bkbench::Rng rng(4);
    for (uint64_t i = 0; i < n; ++i) {
      // Setting the top and bottom bits makes r an odd number in [2^63, 2^64), which needs all 64
      // bits; a double's 53 would have to round it.
      const uint64_t r = rng.next() | 1 | (uint64_t{1} << 63);
      // The draw of 0 to 80 becomes a magnitude of -20 to 60, and the further 63 cancels the size
      // of r itself. A draw of 20 gives e = -63 and a value in [1, 2); a draw of 80 gives e = -3
      // and a value in [2^60, 2^61).
      const int e = static_cast<int>(rng.next() % 81) - 20 - 63;
      // The sign comes from bit 1 because bit 0 is forced on. Scaling by a power of two changes
      // only the exponent, so no significant bit is lost.
      d[i] = (r & 2 ? -1.0L : 1.0L) * static_cast<long double>(r) *
             static_cast<long double>(std::ldexp(1.0, e));
    }
    return d;
  }();
  return v;
}

void BM_display_1D_ld(benchmark::State& state) {
  const std::vector<long double>& v = WideLongDoubles();
  ListingLoop(state, "display_1D_ld.txt", v.size(),
              [&] { display_1D_ld(v.data(), v.size(), kTitle); });
}
BENCHMARK(BM_display_1D_ld)->Unit(benchmark::kMillisecond);

void BM_anchor_printf_1D_ld(benchmark::State& state) {
  const std::vector<long double>& v = WideLongDoubles();
  ListingLoop(state, "printf_1D_ld.txt", v.size(), [&] {
    std::printf("-----------------%s-----------------\n", kTitle);
    // The L in %Lf is required for a long double argument. The smallest magnitudes keep a single
    // digit, 2^-20 printing as 0.000001, while the largest have 19 digits before the point.
    for (size_t i = 0; i < v.size(); ++i)
      std::printf("p[%llu]=%Lf\n", static_cast<unsigned long long>(i), v[i]);
  });
}
BENCHMARK(BM_anchor_printf_1D_ld)->Unit(benchmark::kMillisecond);

// Scaling: listings of about 1 KiB to 32 MiB of output (x8 steps; a line of
// Doubles() takes about 26 bytes), the first doubles of the set; throughput
// in bytes of output.
void ScaledListing(benchmark::State& state, const char* file, bool ours) {
  const std::vector<double>& all = Doubles();
  // Turns a wanted output size into a number of lines: 1024 / 26 = 39 for the smallest step and
  // 33,554,432 / 26 = 1,290,555 for the largest, where Scaled leaves them unchanged.
  const uint64_t want = bkbench::Scaled(static_cast<uint64_t>(state.range(0))) / 26;
  // At least one line, even when the scaled size is under 26 bytes, and no more than the set
  // holds, since the set is scaled as well and both branches index it up to n.
  const uint64_t n = std::min<uint64_t>(std::max<uint64_t>(want, 1), all.size());
  uint64_t bytes = 0;
  bkbench::StdoutToFile out(file);
  if (!out.ok()) return state.SkipWithError("cannot redirect stdout");
  for (auto _ : state) {
    if (ours) {
      display_1D_d(all.data(), n, kTitle);
    } else {
      std::printf("-----------------%s-----------------\n", kTitle);
      for (uint64_t i = 0; i < n; ++i)
        std::printf("p[%llu]=%f\n", static_cast<unsigned long long>(i), all[i]);
    }
    bytes = out.Flush();
    state.PauseTiming();
    out.Rewind();
    state.ResumeTiming();
  }
  // Uses the bytes really written, so the estimate of 26 affects only the length of a listing and
  // not its throughput. Multiplying the last size by the iterations is sound because each one
  // prints the same n values.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_display_1D_d_scale(benchmark::State& state) {
  ScaledListing(state, "display_scaling.txt", true);
}
void BM_anchor_printf_1D_d_scale(benchmark::State& state) {
  ScaledListing(state, "printf_scaling.txt", false);
}
void ScalingSizes(benchmark::internal::Benchmark* b) {
  // Shifting by three bits a step gives 1 KiB, 8 KiB, 64 KiB, 512 KiB, 4 MiB and 32 MiB.
  for (int k = 0; k < 6; ++k) b->Arg(int64_t{1024} << (3 * k));
}
// Name replaces the function's own name in the report, and each size is appended to it, as in
// BM_display_1D_d/scale/1024. Both registrations apply the same sizes, so every point has its
// anchor.
BENCHMARK(BM_display_1D_d_scale)->Name("BM_display_1D_d/scale")->Apply(ScalingSizes);
BENCHMARK(BM_anchor_printf_1D_d_scale)->Name("BM_anchor_printf_1D_d/scale")->Apply(ScalingSizes);

}  // namespace
