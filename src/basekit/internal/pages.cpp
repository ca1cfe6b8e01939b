#include "basekit/internal/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace basekit {

void advise_huge_pages(void* p, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  if (p == nullptr || bytes < kLarge) return;
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::size_t pad = (page - at % page) % page;  // up to the first whole page
  const int saved = errno;
  madvise(static_cast<char*>(p) + pad, (bytes - pad) / page * page, MADV_HUGEPAGE);
  errno = saved;
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace basekit
