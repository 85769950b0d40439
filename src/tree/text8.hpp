// Plain 8-bit texts of the version-1 tree: each its own block from the C
// allocator, so that clients release them with free.
#pragma once

#include <stdlib.h>
#include <string.h>

namespace kx::v1 {

// A new block holding text and its terminator, or NULL.
inline char *copyText(const char *text) noexcept {
  const size_t size = strlen(text) + 1;
  char *block = static_cast<char *>(::malloc(size));
  if (block) memcpy(block, text, size);
  return block;
}

}  // namespace kx::v1
