// Ownership of C-allocator blocks. Every block the library hands out comes
// from calloc/malloc so that callers can release it with free; until it is
// handed out, exactly one of these holders owns it, and the hand-out is one
// release(). Error paths therefore need no cleanup code.
#pragma once

#include <stdlib.h>

#include <memory>

namespace kx {

struct FreeDeleter {
  void operator()(void *block) const noexcept { ::free(block); }
};

template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// Zero-filled room for count objects of T, or NULL. calloc checks the
// multiplication for overflow.
template <class T>
inline T *zalloc(size_t count = 1) noexcept {
  return static_cast<T *>(::calloc(count ? count : 1, sizeof(T)));
}

}  // namespace kx
