// Marking a node so that the indented writer writes it as a comment: a
// CMTNODE attribute, 8-bit whatever the tree's encoding, put at the head of
// the node's attribute list. Only the node's Attributes link changes; the
// old head keeps its Prev.
#include <string.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/codec.hpp"

namespace {

EFI_STATUS mark(XML_NODE2 *node, const char *text) noexcept {
  kx::Owned<XML_ATTRIBUTE2> marker(kx::zalloc<XML_ATTRIBUTE2>());
  if (!marker) return EFI_OUT_OF_RESOURCES;
  static constexpr char kName[] = "CMTNODE";
  marker->Name = kx::newString(XML_ENC_CHAR8, kx::char8Span(kName, sizeof kName - 1));
  marker->Value = kx::newString(XML_ENC_CHAR8, kx::char8Span(text, strlen(text)));
  if (!marker->Name || !marker->Value) {
    xmlstringfree(marker->Name);
    xmlstringfree(marker->Value);
    return EFI_OUT_OF_RESOURCES;
  }
  marker->Next = node->Attributes;
  node->Attributes = marker.release();
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS MarkNodeCommented2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  return mark(Node, "");
}

extern "C" EFI_STATUS MarkNodeCommentedWithText2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                                 const char *Text) noexcept {
  if (!This || !Node || !Text) return EFI_INVALID_PARAMETER;
  return mark(Node, Text);
}
