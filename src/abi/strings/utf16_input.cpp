// Documents that arrive as UTF-16 behind a byte-order mark, narrowed to
// 8-bit text for the parsers that take it so.
#include "KestXMLDrv.h"
#include "text/codec.hpp"

extern "C" uint64_t strlen_char16(const uint16_t *Units) noexcept {
  if (!Units) return 0;
  uint64_t n = 0;
  while (Units[n]) ++n;
  return n;
}

// A character above 0xFF, a surrogate pair included, narrows to one '?'.
// Without a flag the caller could not learn that a new block is theirs, so
// the document is then handed back as it is.
extern "C" char *convertUTF16(char *Document, uint8_t *Flag) noexcept {
  if (!Document || !Flag) return Document;
  const auto *d = reinterpret_cast<const unsigned char *>(Document);
  // The first byte decides before the second is read.
  const bool little = d[0] == 0xFF, big = d[0] == 0xFE;
  if (!little && !big) return Document;
  if (d[1] != (little ? 0xFE : 0xFF)) return Document;
  const size_t units = kx::utf16Units(d + 2);
  auto *text = static_cast<char *>(kx::newBlock(XML_ENC_CHAR8, kx::utf16Span(d + 2, units, big)));
  if (!text) return nullptr;
  *Flag = 1;
  return text;
}
