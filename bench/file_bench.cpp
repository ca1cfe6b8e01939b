// Files: whole-file reading and counting over files in the page cache and
// over pipes, against what a program would do by hand (one read() into a
// buffer presized by fstat; a newline count by memchr, the way wc -l counts;
// read() in 128 KiB blocks and an AVX2 compare/movemask/popcount count, the
// limit of counting in a process) and against GLib's g_file_get_contents
// when GLib is installed.
//
// Cases: the 256 MiB file of lines of 0 to 99 characters; 1 GiB of 40-byte
// and of 4 KiB lines for the counters; 1 GiB through a pipe fed by a thread;
// files of 1 KiB and 8 KiB (not scaled); and scaling families of 1 KiB to
// 1 GiB (bench_support.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef BASEKIT_BENCH_GLIB
#include <glib.h>
#endif

#include "basekit/file.h"
#include "basekit/ptrop.h"
#include "bench_support.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kGiB = kMiB * 1024;

struct TextFile {
  std::string path;
  uint64_t size = 0;
};

// A file of `size` bytes (scaled unless `exact`), written once and read
// once, so that it sits in the page cache. Lines of 0 to 99 letters and
// spaces when `line` is 0, else lines of `line` bytes with their newline.
const TextFile& File(const std::string& name, uint64_t size, uint64_t line, bool exact = false) {
  static std::map<std::string, TextFile> files;
  auto it = files.find(name);
  if (it != files.end()) return it->second;
  TextFile t;
  t.path = bkbench::ScratchPath(name.c_str());
  t.size = exact ? size : bkbench::Scaled(size);
  std::string s(t.size, '\0');
  bkbench::Rng rng(8);
  uint64_t line_end = line == 0 ? 0 : line - 1;
  for (uint64_t i = 0; i < t.size; ++i) {
    if (i == line_end) {
      s[i] = '\n';
      line_end = i + (line == 0 ? 1 + rng.next() % 100 : line);
      continue;
    }
    const uint64_t r = rng.next() % 32;
    s[i] = r < 26 ? static_cast<char>('a' + r) : ' ';
  }
  FILE* out = std::fopen(t.path.c_str(), "wb");
  if (out == nullptr || std::fwrite(s.data(), 1, s.size(), out) != s.size() ||
      std::fclose(out) != 0) {
    std::perror("bench: writing an input file");
    std::exit(1);
  }
  const int fd = open(t.path.c_str(), O_RDONLY);
  while (fd >= 0 && read(fd, s.data(), s.size()) > 0) {
  }
  if (fd >= 0) close(fd);
  return files.emplace(name, t).first->second;
}

const TextFile& Input() { return File("input.txt", 256 * kMiB, 0); }
const TextFile& Lines40() { return File("lines40.txt", kGiB, 40); }
// One byte short of 1 GiB: a size that is no whole number of pages.
const TextFile& Lines4k() { return File("lines4k.txt", kGiB - 1, 4096); }

void SetBytes(benchmark::State& state, uint64_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

// ---- anchors -------------------------------------------------------------------

// A buffer presized by fstat, read() to the end.
char* ReadWhole(const char* path, std::size_t* n) {
  const int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return nullptr;
  const auto size = static_cast<std::size_t>(st.st_size);
  auto* buf = static_cast<char*>(std::malloc(size + 1));
  std::size_t len = 0;
  for (ssize_t r; (r = read(fd, buf + len, size - len)) > 0;) len += static_cast<std::size_t>(r);
  buf[len] = '\0';
  close(fd);
  *n = len;
  return buf;
}

// read() in 128 KiB blocks and the AVX2 count of each.
uint64_t ReadAvx2Count(int fd, char* block, std::size_t size) {
  uint64_t k = 0;
  for (ssize_t r; (r = read(fd, block, size)) > 0;)
    k += bkbench::Avx2Count(block, static_cast<std::size_t>(r), '\n');
  return k;
}

void ReadAnchor(benchmark::State& state, const TextFile& f) {
  for (auto _ : state) {
    std::size_t n = 0;
    char* buf = ReadWhole(f.path.c_str(), &n);
    if (buf == nullptr) return state.SkipWithError("cannot open the input");
    benchmark::DoNotOptimize(buf);
    std::free(buf);
  }
  SetBytes(state, f.size);
}

void CountAnchor(benchmark::State& state, const TextFile& f) {
  if (!bkbench::HaveAvx2()) return state.SkipWithError("no AVX2 on this CPU");
  std::vector<char> block(128 * kKiB);
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY);
    if (fd < 0) return state.SkipWithError("cannot open the input");
    uint64_t lines = ReadAvx2Count(fd, block.data(), block.size());
    close(fd);
    benchmark::DoNotOptimize(lines);
  }
  SetBytes(state, f.size);
}

#ifdef BASEKIT_BENCH_GLIB
bool GlibAnchor(benchmark::State& state, const char* path, uint64_t size) {
  gchar* s = nullptr;
  gsize n = 0;
  const bool ok = g_file_get_contents(path, &s, &n, nullptr) && n == size;
  benchmark::DoNotOptimize(s);
  g_free(s);
  if (!ok) state.SkipWithError("g_file_get_contents failed");
  return ok;
}
#endif

// ---- the routines --------------------------------------------------------------

enum class Reader { k1, k2, k3 };

// One call of a reader; false when it did not give the whole file.
bool Read(Reader r, const char* path, uint64_t size) {
  char* s = nullptr;
  uint64_t l = size;
  switch (r) {
    case Reader::k1:
      s = file_to_string_1(path);
      break;
    case Reader::k2:
      s = file_to_string_2(path);
      break;
    case Reader::k3:
      s = file_to_string_3(path, &l);
      break;
  }
  benchmark::DoNotOptimize(s);
  if (s == nullptr) return false;
  deallocate_1D_c(s);
  return l == size;
}

void Readers(benchmark::State& state, Reader r, const TextFile& f) {
  for (auto _ : state) {
    if (!Read(r, f.path.c_str(), f.size)) return state.SkipWithError("the reader failed");
  }
  SetBytes(state, f.size);
}

void CountLine(benchmark::State& state, const TextFile& f) {
  for (auto _ : state) {
    uint64_t n = file_count_line(f.path.c_str());
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, f.size);
}

void CountOccurrence(benchmark::State& state, const TextFile& f) {
  for (auto _ : state) {
    uint64_t n = file_count_occurrence(f.path.c_str(), '\n');
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state, f.size);
}

// ---- the 256 MiB file ----------------------------------------------------------

void BM_anchor_read(benchmark::State& state) { ReadAnchor(state, Input()); }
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

void BM_file_to_string_1(benchmark::State& state) { Readers(state, Reader::k1, Input()); }
BENCHMARK(BM_file_to_string_1)->Unit(benchmark::kMillisecond);
void BM_file_to_string_2(benchmark::State& state) { Readers(state, Reader::k2, Input()); }
BENCHMARK(BM_file_to_string_2)->Unit(benchmark::kMillisecond);
void BM_file_to_string_3(benchmark::State& state) { Readers(state, Reader::k3, Input()); }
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

void BM_file_count_line(benchmark::State& state) { CountLine(state, Input()); }
BENCHMARK(BM_file_count_line)->Unit(benchmark::kMillisecond);

// ---- counting 1 GiB --------------------------------------------------------------

const TextFile& Counted(const std::string& which) {
  return which == "lines40" ? Lines40() : Lines4k();
}

// file_length against the open, fstat and close that it cannot do without:
// calls per second. It reads the 4 KiB block that holds the reported end of
// either file (the 40-byte-line one is a whole number of pages, the 4 KiB-line
// one is not).
void BM_anchor_open_fstat(benchmark::State& state) {
  const TextFile& f = Lines4k();
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return state.SkipWithError("cannot open the input");
    close(fd);
    benchmark::DoNotOptimize(st.st_size);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_anchor_open_fstat);

void Length(benchmark::State& state, const TextFile& f) {
  for (auto _ : state) {
    uint64_t n = file_length(f.path.c_str());
    benchmark::DoNotOptimize(n);
    if (n != f.size) return state.SkipWithError("file_length gave another length");
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- pipes ------------------------------------------------------------------------

// A pipe whose read end a path names, fed by a thread that writes `size`
// bytes from one 1 MiB block, as `cat file |` would.
class Pipe {
 public:
  explicit Pipe(uint64_t size) {
    static const std::string block = [] {
      std::string b(kMiB, 'a');
      for (std::size_t i = 40; i < b.size(); i += 41) b[i] = '\n';
      return b;
    }();
    if (pipe(fd_) != 0) return;
    path_ = "/proc/self/fd/" + std::to_string(fd_[0]);
    writer_ = std::thread([this, size] {
      for (uint64_t done = 0; done < size;) {
        const uint64_t want = size - done < block.size() ? size - done : block.size();
        const ssize_t r = write(fd_[1], block.data(), want);
        if (r <= 0) break;
        done += static_cast<uint64_t>(r);
      }
      close(fd_[1]);
    });
  }
  ~Pipe() {
    if (writer_.joinable()) {
      close(fd_[0]);
      writer_.join();
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return writer_.joinable(); }
  const char* path() const { return path_.c_str(); }

 private:
  int fd_[2] = {-1, -1};
  std::string path_;
  std::thread writer_;
};

uint64_t PipeSize() { return bkbench::Scaled(kGiB); }

void PipeReader(benchmark::State& state, Reader r) {
  const uint64_t n = PipeSize();
  for (auto _ : state) {
    Pipe p(n);
    if (!p.ok()) return state.SkipWithError("no pipe");
    if (!Read(r, p.path(), n)) return state.SkipWithError("the reader failed");
  }
  SetBytes(state, n);
}

// ---- registration of the families ----------------------------------------------

struct Sized {
  const char* label;
  uint64_t size;
};

const TextFile& SmallFile(const Sized& s) {
  return File(std::string("small_") + s.label + ".txt", s.size, 0, true);
}

// Scaling families (time per byte against size, bench_support.h): one file of
// lines of 0 to 99 characters per size.
const TextFile& ScalingFile(const benchmark::State& state) {
  const uint64_t n = bkbench::ScaleBytes(state);
  return File("scale_" + std::to_string(n) + ".txt", n, 0, true);
}
void ScaleAnchorRead(benchmark::State& s) { ReadAnchor(s, ScalingFile(s)); }
void ScaleAnchorCount(benchmark::State& s) { CountAnchor(s, ScalingFile(s)); }
void ScaleToString2(benchmark::State& s) { Readers(s, Reader::k2, ScalingFile(s)); }
void ScaleCountLine(benchmark::State& s) { CountLine(s, ScalingFile(s)); }
void ScaleCountOccurrence(benchmark::State& s) { CountOccurrence(s, ScalingFile(s)); }
BENCHMARK(ScaleAnchorRead)->Name("BM_anchor_read/scale")->Apply(bkbench::ScaleSizes);
BENCHMARK(ScaleAnchorCount)->Name("BM_anchor_read_avx2_count/scale")->Apply(bkbench::ScaleSizes);
BENCHMARK(ScaleToString2)->Name("BM_file_to_string_2/scale")->Apply(bkbench::ScaleSizes);
BENCHMARK(ScaleCountLine)->Name("BM_file_count_line/scale")->Apply(bkbench::ScaleSizes);
BENCHMARK(ScaleCountOccurrence)->Name("BM_file_count_occurrence/scale")->Apply(bkbench::ScaleSizes);

using benchmark::RegisterBenchmark;

[[maybe_unused]] const bool kRegistered = [] {
  const auto ms = benchmark::kMillisecond;
  for (const char* which : {"lines40", "lines4k"}) {
    const std::string w = which;
    RegisterBenchmark(("BM_anchor_read_avx2_count/" + w).c_str(), [w](benchmark::State& s) {
      CountAnchor(s, Counted(w));
    })->Unit(ms);
    RegisterBenchmark(("BM_file_count_line/" + w).c_str(), [w](benchmark::State& s) {
      CountLine(s, Counted(w));
    })->Unit(ms);
    RegisterBenchmark(("BM_file_count_occurrence/" + w).c_str(), [w](benchmark::State& s) {
      CountOccurrence(s, Counted(w));
    })->Unit(ms);
    RegisterBenchmark(("BM_file_length/" + w).c_str(),
                      [w](benchmark::State& s) { Length(s, Counted(w)); });
  }

  RegisterBenchmark("BM_file_to_string_2/pipe", [](benchmark::State& s) {
    PipeReader(s, Reader::k2);
  })->Unit(ms);
  RegisterBenchmark("BM_file_to_string_3/pipe", [](benchmark::State& s) {
    PipeReader(s, Reader::k3);
  })->Unit(ms);
  RegisterBenchmark("BM_file_count_line/pipe", [](benchmark::State& state) {
    const uint64_t n = PipeSize();
    for (auto _ : state) {
      Pipe p(n);
      uint64_t k = file_count_line(p.path());
      benchmark::DoNotOptimize(k);
    }
    SetBytes(state, n);
  })->Unit(ms);

  const Sized smalls[] = {{"1KiB", kKiB}, {"8KiB", 8 * kKiB}};
  for (const Sized& z : smalls) {
    const std::string l = z.label;
    RegisterBenchmark(("BM_anchor_read/" + l).c_str(),
                      [z](benchmark::State& s) { ReadAnchor(s, SmallFile(z)); });
    for (const auto& [name, r] : {std::pair{"BM_file_to_string_1/", Reader::k1},
                                  std::pair{"BM_file_to_string_2/", Reader::k2},
                                  std::pair{"BM_file_to_string_3/", Reader::k3}}) {
      const Reader rr = r;
      RegisterBenchmark((name + l).c_str(),
                        [z, rr](benchmark::State& s) { Readers(s, rr, SmallFile(z)); });
    }
  }

#ifdef BASEKIT_BENCH_GLIB
  const auto glib_file = [](benchmark::State& state, const TextFile& f) {
    for (auto _ : state)
      if (!GlibAnchor(state, f.path.c_str(), f.size)) return;
    SetBytes(state, f.size);
  };
  RegisterBenchmark("BM_anchor_glib", [glib_file](benchmark::State& s) {
    glib_file(s, Input());
  })->Unit(ms);
  for (const Sized& z : smalls)
    RegisterBenchmark((std::string("BM_anchor_glib/") + z.label).c_str(),
                      [z, glib_file](benchmark::State& s) { glib_file(s, SmallFile(z)); });
  RegisterBenchmark("BM_anchor_glib/pipe", [](benchmark::State& state) {
    const uint64_t n = PipeSize();
    for (auto _ : state) {
      Pipe p(n);
      if (!GlibAnchor(state, p.path(), n)) return;
    }
    SetBytes(state, n);
  })->Unit(ms);
#else
  benchmark::AddCustomContext("basekit_absent_peers", "glib");
#endif
  return true;
}();

}  // namespace
