// The legacy 8-bit writer: a version-1 tree as compact 8-bit text, the
// engine's writer over the version-1 tree; the buffer rule of
// checkforoverflow and the bounded append of catAttrib are the legacy
// dialect's (legacy/legacy_writer.hpp).
#include <stdlib.h>

#include "KestXMLDrv.h"
#include "legacy/legacy_writer.hpp"

extern "C" {

char *internalNodeToXML(const XML_NODE *Node) noexcept { return kx::legacy::write(Node, true); }

// The indentation has never affected the text.
char *nodeToXML2(const XML_NODE *Node, const char * /*Indentation*/) noexcept {
  return Node ? kx::legacy::write(Node, false) : nullptr;
}

void catAttrib(const XML_ATTRIBUTE *Attribute, char *Destination, uint64_t Size) noexcept {
  if (!Attribute || !Destination || Size == 0) return;
  kx::legacy::appendAttributes(Attribute, Destination, Size);
}

char *checkforoverflow(uint64_t *Count, char *Buffer) noexcept {
  if (!Count) {
    ::free(Buffer);
    return nullptr;
  }
  if (!Buffer) return nullptr;
  return kx::legacy::keepOrRenew(Count, Buffer);
}

}  // extern "C"
