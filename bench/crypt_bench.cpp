// Bit arrays: addition of two 16 Mi-cell arrays against a copy of the same
// bytes, and the integer conversions against an allocation and fill of 64
// cells.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "basekit/crypt.h"
#include "bench_support.h"

namespace {

constexpr int kValues = 4096;  // a power of two

// Values of every magnitude, half of them negative, and their 64-cell forms.
const std::vector<int64_t>& Values() {
  static const std::vector<int64_t> values = [] {
    std::vector<int64_t> v(kValues);
    bkbench::Rng rng(1);
    for (int i = 0; i < kValues; ++i) {
      const uint64_t r = rng.next();
      // The low six bits of the number choose its own shift, so magnitudes are mixed throughout
      // the table and do not follow the index.
      v[i] = static_cast<int64_t>(r >> (r & 63));
      if (i & 1) v[i] = -v[i];
    }
    // Set after the loop, which would overwrite them. They make sure that the smallest integer and
    // zero are among the operands.
    v[0] = INT64_MIN;
    v[2] = 0;
    return v;
  }();
  return values;
}

const std::vector<t_bit>& Cells() {
  static const std::vector<t_bit> cells = [] {
    std::vector<t_bit> c(static_cast<size_t>(kValues) * 64);
    for (int i = 0; i < kValues; ++i) {
      // The unsigned form gives the two's complement bits of a negative value, so -1 becomes 64
      // cells of 1.
      const auto u = static_cast<uint64_t>(Values()[i]);
      // The lowest bit goes first: 6 is stored as 0, 1, 1 and then zeros. Value i takes cells 64 *
      // i to 64 * i + 63.
      for (int k = 0; k < 64; ++k) c[i * 64 + k] = static_cast<t_bit>((u >> k) & 1u);
    }
    return c;
  }();
  return cells;
}

// The least a conversion to 64 cells must do: obtain the block and fill it.
void BM_anchor_malloc_fill64(benchmark::State& state) {
  const int64_t* v = Values().data();
  unsigned i = 0;
  for (auto _ : state) {
    auto* b = static_cast<t_bit*>(std::malloc(64 * sizeof(t_bit)));
    benchmark::DoNotOptimize(b);
    const auto u = static_cast<uint64_t>(v[i++ & (kValues - 1)]);
    for (int k = 0; k < 64; ++k) b[k] = static_cast<t_bit>((u >> k) & 1u);
    // Makes the compiler treat the filled block as read, since it could otherwise drop stores to
    // memory that is freed at once.
    benchmark::ClobberMemory();
    std::free(b);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_anchor_malloc_fill64);

void BM_dec_to_bin(benchmark::State& state) {
  const int64_t* v = Values().data();
  unsigned i = 0;
  uint64_t l = 0;
  for (auto _ : state) {
    t_bit* b = dec_to_bin(v[i++ & (kValues - 1)], &l);
    benchmark::DoNotOptimize(b);
    // After SkipWithError the loop has to be left by hand, so the break is needed.
    if (b == nullptr) {
      state.SkipWithError("dec_to_bin failed");
      break;
    }
    bit_destroy(b);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dec_to_bin);

void BM_bin_to_dec(benchmark::State& state) {
  const t_bit* cells = Cells().data();
  unsigned i = 0;
  for (auto _ : state) {
    // The mask picks a value and the factor 64 finds its first cell: call 4097 wraps to value 1,
    // at cell 64.
    int64_t x = bin_to_dec(cells + 64 * (i++ & (kValues - 1)), 64);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_bin_to_dec);

constexpr uint64_t kCells = 16ull << 20;

// Two operands of random cells.
struct Operands {
  std::vector<t_bit> a, b;
};
const Operands& AddOperands() {
  // Built once and shared by bit_add and its copy anchor, so both work on the same cells.
  static const Operands ops = [] {
    const uint64_t n = bkbench::Scaled(kCells);
    Operands o{std::vector<t_bit>(n), std::vector<t_bit>(n)};
    bkbench::Rng rng(9);
    for (uint64_t i = 0; i < n; ++i) {
      // One draw serves both operands, bit 0 for a and bit 1 for b: a draw ending in binary 10
      // gives 0 and 1.
      const uint64_t r = rng.next();
      o.a[i] = static_cast<t_bit>(r & 1);
      o.b[i] = static_cast<t_bit>((r >> 1) & 1);
    }
    return o;
  }();
  return ops;
}

void BM_bit_add(benchmark::State& state) {
  const Operands& o = AddOperands();
  const uint64_t n = o.a.size();
  for (auto _ : state) {
    t_bit* s = bit_add(o.a.data(), n, o.b.data(), n);
    benchmark::DoNotOptimize(s);
    if (s == nullptr) return state.SkipWithError("bit_add failed");
    bit_destroy(s);
  }
  // Counts the cells of one operand, not of both. The copy anchor counts the same way, so the two
  // rates compare directly.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_bit_add)->Unit(benchmark::kMillisecond);

// The bytes of both operands copied into one block.
void BM_anchor_memcpy_cells(benchmark::State& state) {
  const Operands& o = AddOperands();
  const uint64_t n = o.a.size();
  // Allocated and zeroed before the loop, so the anchor times the copying alone, without the cost
  // of obtaining memory.
  std::vector<t_bit> dst(2 * n);
  for (auto _ : state) {
    std::memcpy(dst.data(), o.a.data(), n * sizeof(t_bit));
    std::memcpy(dst.data() + n, o.b.data(), n * sizeof(t_bit));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_anchor_memcpy_cells)->Unit(benchmark::kMillisecond);

}  // namespace
