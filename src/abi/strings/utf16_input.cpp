// Documents that arrive as UTF-16 behind a byte-order mark, narrowed to
// 8-bit text for the parsers that take it so.
#include "KestXMLDrv.h"
#include "legacy/narrowing.hpp"

extern "C" uint64_t strlen_char16(const uint16_t *Units) noexcept {
  if (!Units) return 0;
  uint64_t n = 0;
  while (Units[n]) ++n;
  return n;
}

// The legacy parser's narrowing (legacy/narrowing.hpp). Without a flag the
// caller could not learn that a new block is theirs, so the document is
// then handed back as it is.
extern "C" char *convertUTF16(char *Document, uint8_t *Flag) noexcept {
  if (!Document || !Flag) return Document;
  bool narrowed = false;
  const char *text = kx::legacy::narrowedDocument(Document, narrowed);
  if (narrowed) *Flag = 1;
  return const_cast<char *>(text);
}
