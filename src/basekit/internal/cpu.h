// Internal: the one question asked of the processor. Not installed.
//
// Every vectorised kernel takes a Path and runs that code; best_path() is
// what the library passes, available() what a test may pass. Header-only, so
// that the tests, the fuzz targets and the benchmarks reach it in any build.
#ifndef BASEKIT_INTERNAL_CPU_H_
#define BASEKIT_INTERNAL_CPU_H_

namespace basekit::internal {

// kPortable is plain C++ and runs everywhere. kSse2 (x86-64's baseline) and
// kAvx2 exist only in x86-64 builds, kNeon (aarch64's baseline) only in
// aarch64 builds; a kernel without code of its own for a path runs the
// portable code.
enum class Path { kPortable, kSse2, kAvx2, kNeon };

inline constexpr Path kPaths[] = {Path::kPortable, Path::kSse2, Path::kAvx2, Path::kNeon};

inline const char* path_name(Path path) {
  switch (path) {
    case Path::kSse2:
      return "SSE2";
    case Path::kAvx2:
      return "AVX2";
    case Path::kNeon:
      return "NEON";
    default:
      return "portable";
  }
}

// True if this build and this processor can run `path`.
inline bool available(Path path) {
  switch (path) {
    case Path::kPortable:
      return true;
#if defined(__x86_64__)
    case Path::kSse2:
      return true;
    case Path::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#elif defined(__aarch64__)
    case Path::kNeon:
      return true;
#endif
    default:
      return false;
  }
}

// The fastest available path, asked of the processor once.
inline Path best_path() {
  static const Path best = [] {
    if (available(Path::kAvx2)) return Path::kAvx2;
    if (available(Path::kSse2)) return Path::kSse2;
    return available(Path::kNeon) ? Path::kNeon : Path::kPortable;
  }();
  return best;
}

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_CPU_H_
