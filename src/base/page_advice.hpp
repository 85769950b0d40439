// Advice to the system about fresh pages that are about to be filled. Only
// hints: where the system has none to give, the pages fault in one by one
// as they would without.
#pragma once

#include <stddef.h>
#include <sys/mman.h>

namespace kx {

inline constexpr size_t kHugePage = 2 << 20;

// A mapping that grew from before to after bytes, its new part about to be
// filled. What it buys: a large array is filled page by page, and in huge
// pages that is a few faults instead of hundreds; below that size the new
// small pages are mapped in one call, which costs less than a fault each.
// The part mapped before was advised when it was made.
inline void adviseGrowth(void *mapping, size_t before, size_t after) noexcept {
  char *base = static_cast<char *>(mapping);
  if (after >= kHugePage) {
    const size_t advised = before >= kHugePage ? before : 0;
    ::madvise(base + advised, after - advised, MADV_HUGEPAGE);
  }
#if defined(MADV_POPULATE_WRITE)
  if (after < kHugePage) ::madvise(base + before, after - before, MADV_POPULATE_WRITE);
#endif
}

// A new private mapping of bytes that is written whole at once: its pages
// are mapped in the same call, not one fault each. MAP_FAILED when the
// system refused.
inline void *mapForFilling(size_t bytes) noexcept {
  return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                -1, 0);
}

}  // namespace kx
