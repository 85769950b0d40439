// The legacy 8-bit writer: a version-1 tree as compact 8-bit text, the
// engine's writer over the version-1 tree; what stays its own is the
// exported buffer rule of checkforoverflow and the bounded attribute append
// of catAttrib.
#include <stdlib.h>
#include <string.h>

#include "KestXMLDrv.h"
#include "engine/write_text8.hpp"
#include "engine/writer.hpp"

namespace kx::legacy {
namespace {

using Text = OutputText<Char8Form>;

constexpr size_t kBufferStep = 4096;

// The tree after an optional declaration; NULL when memory runs out or a
// node or attribute cannot be written (it has no name). Contents hold the
// comments the legacy parser keeps, so they are written as they stand.
char *write(const XML_NODE *node, bool declaration) noexcept {
  char *text = nullptr;
  return writeText8(node, Layout::Compact, declaration, &text, Contents::AsMarkup) == WriteStatus::Ok ? text
                                                                                                        : nullptr;
}

}  // namespace
}  // namespace kx::legacy

extern "C" {

char *internalNodeToXML(const XML_NODE *Node) noexcept { return kx::legacy::write(Node, true); }

// The indentation has never affected the text.
char *nodeToXML2(const XML_NODE *Node, const char * /*Indentation*/) noexcept {
  return Node ? kx::legacy::write(Node, false) : nullptr;
}

// Appends the list as the writer writes it, cut to the Size bytes that are
// free after the destination's text (its terminator included). A list that
// the writer refuses (an attribute without a name) appends nothing.
void catAttrib(const XML_ATTRIBUTE *Attribute, char *Destination, uint64_t Size) noexcept {
  if (!Attribute || !Destination || Size == 0) return;
  kx::legacy::Text pieces;
  for (const XML_ATTRIBUTE *a = Attribute; a; a = a->Next)
    if (kx::TreeWriter<XML_NODE, kx::Char8Form>::writeAttribute(pieces, a) !=
        kx::WriteStatus::Ok)
      return;
  const size_t n = pieces.size() < Size - 1 ? pieces.size() : static_cast<size_t>(Size - 1);
  char *end = Destination + strlen(Destination);
  memcpy(end, pieces.data(), n);
  end[n] = '\0';
}

// Count is the room left after the text. Room from 1 to 4095 keeps the
// buffer; anything else (used up, a fresh 4096, or a count that wrapped
// below zero) moves the text into a new buffer with 4096 bytes to spare.
// The old buffer is released whenever the result is not that buffer.
char *checkforoverflow(uint64_t *Count, char *Buffer) noexcept {
  if (!Count) {
    ::free(Buffer);
    return nullptr;
  }
  if (!Buffer) return nullptr;
  if (*Count >= 1 && *Count < kx::legacy::kBufferStep) return Buffer;
  const size_t length = strlen(Buffer);
  char *renewed = static_cast<char *>(::calloc(length + kx::legacy::kBufferStep, 1));
  if (renewed) {
    memcpy(renewed, Buffer, length);
    *Count = kx::legacy::kBufferStep;
  }
  ::free(Buffer);
  return renewed;
}

}  // extern "C"
