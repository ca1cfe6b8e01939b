// Internal: a page hint for large blocks about to be filled. Not installed.
#ifndef BASEKIT_INTERNAL_PAGES_H_
#define BASEKIT_INTERNAL_PAGES_H_

#include <cstddef>

namespace basekit::internal {

// Asks the kernel to back the pages of [p, p + bytes), rounded outward to
// whole pages, with huge pages when the range is large (4 MiB or more): a
// fresh mapping's first touch then costs one fault per 2 MiB instead of one
// per 4 KiB. Given the whole of a block, the hint covers its whole mapping
// and never splits it. Only a hint: the block stays
// an ordinary malloc block, nothing is reported and errno is kept.
[[gnu::visibility("hidden")]] void advise_huge_pages(void* p, std::size_t bytes) noexcept;

}  // namespace basekit::internal

#endif  // BASEKIT_INTERNAL_PAGES_H_
