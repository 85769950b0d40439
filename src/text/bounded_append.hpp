// The library's own bounded append with the semantics of strlcat: size is
// the whole size of the destination's block, the result always fits in it
// and is terminated, and nothing is appended when the destination already
// fills it.
#pragma once

#include <stddef.h>
#include <string.h>

namespace kx {

// Appends sourceLength bytes of source. Returns the length of the text it
// tried to make, as strlcat does, so that a result of size or more means the
// append was cut short.
inline size_t boundedAppend(char *destination, const char *source, size_t sourceLength,
                            size_t size) noexcept {
  const size_t kept = strnlen(destination, size);
  if (kept == size) return size + sourceLength;
  const size_t room = size - kept - 1;
  const size_t added = sourceLength < room ? sourceLength : room;
  memmove(destination + kept, source, added);
  destination[kept + added] = 0;
  return kept + sourceLength;
}

inline size_t boundedAppend(char *destination, const char *source, size_t size) noexcept {
  return boundedAppend(destination, source, strlen(source), size);
}

}  // namespace kx
