// The legacy parser reads 8-bit text: a document that arrives as UTF-16
// behind a byte-order mark is narrowed first, each character above 0xFF (a
// surrogate pair included) becoming one '?'.
#pragma once

#include <stddef.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"

namespace kx::legacy {

// The document's 8-bit text: the document itself when it has no UTF-16
// mark, else a new block, and narrowed is set. NULL when memory ran out.
inline const char *narrowedDocument(const char *document, bool &narrowed) noexcept {
  const auto *d = reinterpret_cast<const unsigned char *>(document);
  // The first byte decides before the second is read.
  const bool little = d[0] == 0xFF, big = d[0] == 0xFE;
  if (!little && !big) return document;
  if (d[1] != (little ? 0xFE : 0xFF)) return document;
  const size_t units = utf16Units(d + 2);
  auto *text = static_cast<char *>(newBlock(XML_ENC_CHAR8, utf16Span(d + 2, units, big)));
  if (text) narrowed = true;
  return text;
}

}  // namespace kx::legacy
