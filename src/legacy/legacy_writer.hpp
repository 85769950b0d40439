// The legacy writer's own rules on top of the engine's writer: the compact
// 8-bit text of a version-1 tree, the bounded append of an attribute list
// and the growth rule of the caller's working buffer.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "KestXMLDrv.h"
#include "write/to_text8.hpp"
#include "write/writer.hpp"

namespace kx::legacy {

inline constexpr size_t kBufferStep = 4096;

// The tree after an optional declaration; NULL when memory runs out or a
// node or attribute cannot be written (it has no name). Contents hold the
// comments the legacy parser keeps, so they are written as they stand.
inline char *write(const XML_NODE *node, bool declaration) noexcept {
  char *text = nullptr;
  return writeText8(node, Layout::kCompact, declaration, &text, Contents::kAsMarkup) == Status::kOk
             ? text
             : nullptr;
}

// Appends the list as the writer writes it, cut to the size bytes that are
// free after the destination's text (its terminator included). A list that
// the writer refuses (an attribute without a name) appends nothing.
inline void appendAttributes(const XML_ATTRIBUTE *attribute, char *destination,
                             uint64_t size) noexcept {
  OutputText<Char8Encoder> pieces;
  for (const XML_ATTRIBUTE *a = attribute; a; a = a->Next)
    if (TreeWriter<XML_NODE, Char8Encoder>::writeAttribute(pieces, a) != Status::kOk) return;
  const size_t n = pieces.size() < size - 1 ? pieces.size() : static_cast<size_t>(size - 1);
  char *end = destination + strlen(destination);
  memcpy(end, pieces.data(), n);
  end[n] = '\0';
}

// count is the room left after the text. Room from 1 to 4095 keeps the
// buffer; anything else (used up, a fresh 4096, or a count that wrapped
// below zero) moves the text into a new buffer with 4096 bytes to spare.
// The old buffer is released whenever the result is not that buffer.
inline char *keepOrRenew(uint64_t *count, char *buffer) noexcept {
  if (*count >= 1 && *count < kBufferStep) return buffer;
  const size_t length = strlen(buffer);
  char *renewed = static_cast<char *>(::calloc(length + kBufferStep, 1));
  if (renewed) {
    memcpy(renewed, buffer, length);
    *count = kBufferStep;
  }
  ::free(buffer);
  return renewed;
}

}  // namespace kx::legacy
