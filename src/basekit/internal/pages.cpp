#include "basekit/internal/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "basekit/internal/diag.h"

namespace basekit::internal {

void advise_huge_pages(void* p, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  if (p == nullptr || bytes < kLarge) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The pages that the block touches, partly or wholly: for a block that
  // malloc mapped on its own this is its whole mapping, so the hint never
  // splits it and realloc can still move it with mremap instead of copying.
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = at / page * page;
  const std::uintptr_t end = (at + bytes + page - 1) / page * page;
  const errno_saver keep;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace basekit::internal
