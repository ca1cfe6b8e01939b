// Files: whole-file reading and counting over a 256 MiB file in the page
// cache, against one read() into a buffer presized by fstat and against a
// memchr newline count over a read buffer (the way wc -l counts).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basekit/file.h"
#include "basekit/ptrop.h"
#include "bench_support.h"

namespace {

constexpr uint64_t kFile = 256ull << 20;

struct TextFile {
  std::string path;
  uint64_t size = 0;
};

// Lines of 0 to 99 letters and spaces, written once and read once, so that
// the file sits in the page cache.
const TextFile& Input() {
  static const TextFile f = [] {
    TextFile t;
    t.path = bkbench::ScratchPath("input.txt");
    t.size = bkbench::Scaled(kFile);
    std::string s(t.size, '\0');
    bkbench::Rng rng(8);
    uint64_t line_end = 0;
    for (uint64_t i = 0; i < t.size; ++i) {
      if (i == line_end) {
        s[i] = '\n';
        line_end = i + 1 + rng.next() % 100;
        continue;
      }
      const uint64_t r = rng.next() % 32;
      s[i] = r < 26 ? static_cast<char>('a' + r) : ' ';
    }
    FILE* out = std::fopen(t.path.c_str(), "wb");
    if (out == nullptr || std::fwrite(s.data(), 1, s.size(), out) != s.size() ||
        std::fclose(out) != 0) {
      std::perror("bench: writing the input file");
      std::exit(1);
    }
    // Read it back once so that it is cached.
    const int fd = open(t.path.c_str(), O_RDONLY);
    while (fd >= 0 && read(fd, s.data(), s.size()) > 0) {
    }
    if (fd >= 0) close(fd);
    return t;
  }();
  return f;
}

void SetBytes(benchmark::State& state, uint64_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

// The anchor of the readers: a buffer presized by fstat, read() to the end.
void BM_anchor_read(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return state.SkipWithError("cannot open the input");
    auto* buf = static_cast<char*>(std::malloc(static_cast<size_t>(st.st_size) + 1));
    size_t n = 0;
    for (ssize_t r; (r = read(fd, buf + n, static_cast<size_t>(st.st_size) - n)) > 0;)
      n += static_cast<size_t>(r);
    buf[n] = '\0';
    close(fd);
    benchmark::DoNotOptimize(buf);
    std::free(buf);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_anchor_read)->Unit(benchmark::kMillisecond);

// The anchor of the line count: read() in 128 KiB blocks and memchr.
void BM_anchor_read_memchr_lines(benchmark::State& state) {
  const TextFile& f = Input();
  std::vector<char> block(128 << 10);
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY);
    if (fd < 0) return state.SkipWithError("cannot open the input");
    uint64_t lines = 0;
    for (ssize_t r; (r = read(fd, block.data(), block.size())) > 0;) {
      const char* p = block.data();
      const char* const end = p + r;
      while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    close(fd);
    benchmark::DoNotOptimize(lines);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_anchor_read_memchr_lines)->Unit(benchmark::kMillisecond);

void BM_file_to_string_1(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    char* s = file_to_string_1(f.path.c_str());
    benchmark::DoNotOptimize(s);
    if (s == nullptr) return state.SkipWithError("file_to_string_1 failed");
    deallocate_1D_c(s);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_file_to_string_1)->Unit(benchmark::kMillisecond);

void BM_file_to_string_2(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    char* s = file_to_string_2(f.path.c_str());
    benchmark::DoNotOptimize(s);
    if (s == nullptr) return state.SkipWithError("file_to_string_2 failed");
    deallocate_1D_c(s);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_file_to_string_2)->Unit(benchmark::kMillisecond);

void BM_file_to_string_3(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    uint64_t l = 0;
    char* s = file_to_string_3(f.path.c_str(), &l);
    benchmark::DoNotOptimize(s);
    if (s == nullptr || l != f.size) return state.SkipWithError("file_to_string_3 failed");
    deallocate_1D_c(s);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_file_to_string_3)->Unit(benchmark::kMillisecond);

void BM_file_length(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    uint64_t n = file_length(f.path.c_str());
    benchmark::DoNotOptimize(n);
    if (n != f.size) return state.SkipWithError("file_length gave another length");
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_file_length)->Unit(benchmark::kMillisecond);

void BM_file_count_line(benchmark::State& state) {
  const TextFile& f = Input();
  for (auto _ : state) {
    uint64_t n = file_count_line(f.path.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, f.size);
}
BENCHMARK(BM_file_count_line)->Unit(benchmark::kMillisecond);

}  // namespace
