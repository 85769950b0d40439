// The version-1 operations that work on the 8-bit tree directly: creating,
// releasing, printing, searching and marking. Every one checks all its
// pointer arguments before it allocates or changes anything.
#include <string.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "tree/text8.hpp"

namespace kx::v1 {
namespace {

// Names compare byte for byte; a node or attribute without a name is
// passed over.
bool named(const char *have, const char *wanted) noexcept { return have && strcmp(have, wanted) == 0; }

EFI_STATUS found(XML_NODE *node, XML_NODE **out) noexcept {
  if (!node) return EFI_NOT_FOUND;
  *out = node;
  return EFI_SUCCESS;
}

// The marker is an ordinary attribute put at the head of the list; the
// links of the attributes already there stay as they are.
EFI_STATUS addMarker(XML_NODE *node, const char *text) noexcept {
  Owned<XML_ATTRIBUTE> marker(zalloc<XML_ATTRIBUTE>());
  if (!marker) return EFI_OUT_OF_RESOURCES;
  Owned<char> name(copyText("CMTNODE"));
  Owned<char> value(name ? copyText(text) : nullptr);
  if (!value) return EFI_OUT_OF_RESOURCES;
  marker->Name = name.release();
  marker->Value = value.release();
  marker->Next = node->Attributes;
  node->Attributes = marker.release();
  return EFI_SUCCESS;
}

}  // namespace
}  // namespace kx::v1

extern "C" {

EFI_STATUS CreateXMLNode(const KEST_EFI_XML_PROTOCOL *This, const char *Name,
                         XML_NODE **Node) noexcept {
  if (!This || !Name || !Node) return EFI_INVALID_PARAMETER;
  *Node = internalCreateXMLNode(Name);
  return *Node ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS FreeXMLData(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  internalFreeXMLData(Node);
  return EFI_SUCCESS;
}

EFI_STATUS FreeXMLAttributes(const KEST_EFI_XML_PROTOCOL *This, XML_ATTRIBUTE *Attribute) noexcept {
  if (!This || !Attribute) return EFI_INVALID_PARAMETER;
  internalFreeAttributes(Attribute);
  return EFI_SUCCESS;
}

EFI_STATUS DebugPrintNode(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  internalDebugPrintNode(Node);
  return EFI_SUCCESS;
}

EFI_STATUS GetAttributeByName(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node, const char *Name,
                              XML_ATTRIBUTE **Attribute) noexcept {
  if (!This || !Node || !Name || !Attribute) return EFI_INVALID_PARAMETER;
  for (XML_ATTRIBUTE *a = Node->Attributes; a; a = a->Next) {
    if (kx::v1::named(a->Name, Name)) {
      *Attribute = a;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// Down the chain of first children only.
EFI_STATUS GetNodeByNameDepthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                   const char *Name, XML_NODE **Found) noexcept {
  if (!This || !Node || !Name || !Found) return EFI_INVALID_PARAMETER;
  while (Node && !kx::v1::named(Node->Name, Name)) Node = Node->Children;
  return kx::v1::found(Node, Found);
}

// The node, then its later siblings, then its earlier ones nearest first.
EFI_STATUS GetNodeByNameBreadthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                     const char *Name, XML_NODE **Found) noexcept {
  if (!This || !Node || !Name || !Found) return EFI_INVALID_PARAMETER;
  for (XML_NODE *n = Node; n; n = n->Next)
    if (kx::v1::named(n->Name, Name)) return kx::v1::found(n, Found);
  for (XML_NODE *n = Node->Prev; n; n = n->Prev)
    if (kx::v1::named(n->Name, Name)) return kx::v1::found(n, Found);
  return EFI_NOT_FOUND;
}

EFI_STATUS MarkNodeCommented(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  return kx::v1::addMarker(Node, "");
}

EFI_STATUS MarkNodeCommentedWithText(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                     const char *Text) noexcept {
  if (!This || !Node || !Text) return EFI_INVALID_PARAMETER;
  return kx::v1::addMarker(Node, Text);
}

}  // extern "C"
