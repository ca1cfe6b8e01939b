// Support shared by the benchmarks: operand sizes, the scratch directory, and
// standard output sent into a file (those two of the scratch library).
//
// Every size is given at full scale and divided by the scale factor, taken
// from --bk_scale=N or the environment variable BASEKIT_BENCH_SCALE (1 when
// neither is set), so that a smoke run uses tiny operands. The suite runs
// with the diagnostic log open in a scratch directory of its own, which is
// removed at exit, so that no log line ever reaches the terminal.
#ifndef BASEKIT_BENCH_BENCH_SUPPORT_H_
#define BASEKIT_BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "scratch.h"

namespace bkbench {

// `full` divided by the scale factor, at least `floor`.
uint64_t Scaled(uint64_t full, uint64_t floor = 1);

// The scratch directory (absolute) and a path inside it.
const std::string& ScratchDir();
std::string ScratchPath(const char* name);

// BENCHMARK_CAPTURE(fn, name, args...) named BM_<name>, as the report knows
// its routines and anchors (BM_<routine>, BM_anchor_<what>).
#define BKBENCH_CAPTURE(fn, name, ...) BENCHMARK_CAPTURE(fn, name, __VA_ARGS__)->Name("BM_" #name)

// Scaling families: BKBENCH_SCALE(BM_x) registers BM_x/scale/<bytes> for 1 KiB
// to 1 GiB in x8 steps (1 GiB last), and report.py prints the time per byte
// of each size. BM_x takes its operand size from ScaleBytes(state) and calls
// SetBytesProcessed with it.
#define BKBENCH_SCALE(fn) BENCHMARK(fn)->Name(#fn "/scale")->Apply(bkbench::ScaleSizes)
void ScaleSizes(benchmark::internal::Benchmark* b);

// The size of a scaling benchmark, divided by the scale factor (at least 1 KiB).
uint64_t ScaleBytes(const benchmark::State& state);

// The anchor of the counting routines: compare, movemask and popcount over
// 64 bytes a step (AVX2), a byte loop where the build has no AVX2; HaveAvx2()
// tells whether this CPU can run it.
uint64_t Avx2Count(const char* p, std::size_t n, char c);
bool HaveAvx2();

// A small, fast deterministic generator for operands.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

// While alive, file descriptor 1 and the stdout stream (fully buffered, as
// when a program's output is sent to a file) write into a file of the scratch
// directory. Rewind() empties the file between iterations.
class StdoutToFile {
 public:
  explicit StdoutToFile(const char* name);
  ~StdoutToFile();
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

  bool ok() const { return file_.ok(); }
  // Flushes stdout and returns the size of the file.
  uint64_t Flush();
  void Rewind();

 private:
  std::string path_;
  bkscratch::StdoutFile file_;
};

}  // namespace bkbench

#endif  // BASEKIT_BENCH_BENCH_SUPPORT_H_
