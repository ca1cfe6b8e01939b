// Entry of the benchmark suite: reads the scale, opens the diagnostic log in a
// scratch directory, runs the benchmarks and removes the directory again.
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "basekit/logger.h"
#include "bench_support.h"
#include "scratch.h"

namespace bkbench {
namespace {

// Stays at least 1, since ParseScale refuses 0 and writes nothing when it fails, so Scaled can
// divide by it without a test.
uint64_t g_scale = 1;
std::string g_scratch;

// errno is cleared first because strtoull sets it on overflow but never resets it. An empty text
// leaves end at text, and "10x" leaves end at the x, so both are refused.
bool ParseScale(const char* text, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v == 0) return false;
  *out = v;
  return true;
}

}  // namespace

uint64_t Scaled(uint64_t full, uint64_t floor) {
  // The division rounds down, and the floor keeps an operand usable at large scales: 1 MiB at
  // scale 4096 gives 256, which a floor of 1024 raises to 1024.
  const uint64_t v = full / g_scale;
  return v < floor ? floor : v;
}

void ScaleSizes(benchmark::internal::Benchmark* b) {
  // Steps of 8 from 1 KiB reach 256 MiB and would then jump to 2 GiB, so 1 GiB is added by hand
  // after the loop.
  for (int64_t n = int64_t{1} << 10; n < int64_t{1} << 30; n *= 8) b->Arg(n);
  b->Arg(int64_t{1} << 30);
}

uint64_t ScaleBytes(const benchmark::State& state) {
  return Scaled(static_cast<uint64_t>(state.range(0)), 1 << 10);
}

#if defined(__x86_64__)
// The attribute enables AVX2 and popcnt for this function alone, whatever the flags of the build,
// so a caller must ask HaveAvx2() first.
[[gnu::target("avx2,popcnt")]] uint64_t Avx2Count(const char* p, std::size_t n, char c) {
  const __m256i v = _mm256_set1_epi8(c);
  uint64_t k = 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    // Each movemask returns an int whose bit 31 is the sign. The casts to uint32_t stop a match in
    // byte 31 from being extended over the upper half, which belongs to the second vector.
    const uint64_t m =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, v))) |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, v)))} << 32;
    k += static_cast<uint64_t>(__builtin_popcountll(m));
  }
  // Takes the bytes left after the last whole block: for n = 100, one block of 64 and then 36
  // single bytes.
  for (; i < n; ++i) k += p[i] == c;
  return k;
}
bool HaveAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }
#else
uint64_t Avx2Count(const char* p, std::size_t n, char c) {
  uint64_t k = 0;
  for (std::size_t i = 0; i < n; ++i) k += p[i] == c;
  return k;
}
bool HaveAvx2() { return false; }
#endif

const std::string& ScratchDir() { return g_scratch; }

std::string ScratchPath(const char* name) { return g_scratch + "/" + name; }

StdoutToFile::StdoutToFile(const char* name) : path_(ScratchPath(name)), file_(path_) {
  // The stream keeps the buffer it has; only its mode changes.
  if (file_.ok()) std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

StdoutToFile::~StdoutToFile() {
  if (!file_.ok()) return;
  // Restored before the next line, so that isatty(1) asks about the original output and not about
  // the file.
  file_.Restore();
  std::setvbuf(stdout, nullptr, isatty(1) ? _IOLBF : _IOFBF, BUFSIZ);
  unlink(path_.c_str());
}

uint64_t StdoutToFile::Flush() { return file_.Size(); }

void StdoutToFile::Rewind() {
  if (!file_.Rewind()) std::perror("bench: rewind");
}

}  // namespace bkbench

int main(int argc, char** argv) {
  using bkbench::g_scale;
  if (const char* env = std::getenv("BASEKIT_BENCH_SCALE"); env != nullptr && *env != '\0') {
    if (!bkbench::ParseScale(env, &g_scale)) {
      std::fprintf(stderr, "BASEKIT_BENCH_SCALE must be a positive integer, not '%s'\n", env);
      return 2;
    }
  }
  int kept = 1;
  // Drops the scale options by moving the other arguments down, so the benchmark library does not
  // report them as unrecognized. Coming after the environment, an option overrides it, and the
  // last one given wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--bk_scale=", 11) == 0) {
      if (!bkbench::ParseScale(argv[i] + 11, &g_scale)) {
        std::fprintf(stderr, "--bk_scale= takes a positive integer\n");
        return 2;
      }
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;

  bkbench::g_scratch = bkscratch::MakeDir("basekit-bench-");
  if (bkbench::g_scratch.empty()) {
    std::perror("bench: mkdtemp");
    return 1;
  }
  // The log is created in the scratch directory and stays open there.
  if (!bkscratch::OpenLog(bkbench::g_scratch)) {
    std::fprintf(stderr, "bench: the diagnostic log could not be opened\n");
    return 1;
  }

  benchmark::AddCustomContext("basekit_bench_scale", std::to_string(g_scale));
  benchmark::Initialize(&argc, argv);
  int status = 0;
  // Only sets the status, so that the log check and the removal of the directory below still run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    status = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }

  // A routine that failed during the run has said so in the log.
  const long logged = bkscratch::LogMark();
  logger_off();
  if (logged > 0) {
    std::fprintf(stderr, "bench: the routines wrote %ld bytes of diagnostic lines:\n", logged);
    if (FILE* f = std::fopen(bkscratch::LogPath().c_str(), "r")) {
      char line[512];
      // Prints at most 20 pieces; a line longer than 511 characters takes up several of them.
      for (int n = 0; n < 20 && std::fgets(line, sizeof line, f) != nullptr; ++n)
        std::fputs(line, stderr);
      std::fclose(f);
    }
    status = 1;
  }
  bkscratch::RemoveDir(bkbench::g_scratch);
  return status;
}
