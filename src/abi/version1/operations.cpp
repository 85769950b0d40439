// The version-1 operations that work on the 8-bit tree directly: creating,
// releasing, printing, searching and marking. Every one checks all its
// pointer arguments before it allocates or changes anything.
#include <string.h>

#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "tree/marking.hpp"
#include "tree/tree_search.hpp"
#include "tree/version1_tree.hpp"

namespace {

// Names compare byte for byte; a node or attribute without a name is
// passed over.
struct NameMatches {
  const char *wanted;
  bool operator()(const char *have) const noexcept { return have && strcmp(have, wanted) == 0; }
};

}  // namespace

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
  return kx::handOut(kx::attributeNamed(Node->Attributes, NameMatches{Name}), Attribute);
}

// Down the chain of first children only.
EFI_STATUS GetNodeByNameDepthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                   const char *Name, XML_NODE **Found) noexcept {
  if (!This || !Node || !Name || !Found) return EFI_INVALID_PARAMETER;
  return kx::handOut(kx::alongFirstChildren(Node, NameMatches{Name}), Found);
}

// The node, then its later siblings, then its earlier ones nearest first.
EFI_STATUS GetNodeByNameBreadthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                     const char *Name, XML_NODE **Found) noexcept {
  if (!This || !Node || !Name || !Found) return EFI_INVALID_PARAMETER;
  return kx::handOut(kx::amongSiblings(Node, NameMatches{Name}), Found);
}

EFI_STATUS MarkNodeCommented(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  return kx::toEfiStatus(kx::markCommented(Node, ""));
}

EFI_STATUS MarkNodeCommentedWithText(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                     const char *Text) noexcept {
  if (!This || !Node || !Text) return EFI_INVALID_PARAMETER;
  return kx::toEfiStatus(kx::markCommented(Node, Text));
}

}  // extern "C"
