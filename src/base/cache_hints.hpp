// Asking the cache for memory before it is read. A hint never faults and
// changes no result: a good guess overlaps a miss with other work, a wrong
// one costs a load slot. Each caller says why its guess is good.
#pragma once

#include <stdint.h>

namespace kx {

// The line at p, for reading; p may be NULL.
inline void fetchSoon(const void *p) noexcept { __builtin_prefetch(p); }

// The line at p, for writing.
inline void fetchForWriting(const void *p) noexcept { __builtin_prefetch(p, 1); }

// Along a chain whose links tend to repeat one stride (records laid out in
// the order they were made): the record steps further on from next, at the
// stride from previous to next.
inline void fetchAlongStride(const void *previous, const void *next, uintptr_t steps) noexcept {
  const uintptr_t at = reinterpret_cast<uintptr_t>(next);
  fetchSoon(
      reinterpret_cast<const void *>(at + steps * (at - reinterpret_cast<uintptr_t>(previous))));
}

}  // namespace kx
