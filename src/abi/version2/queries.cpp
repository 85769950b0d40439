// Finding an attribute of a node, and a node along a chain of first
// children, by name. Names are compared character by character, the query
// read by its own tag and each name by its own, so a query in one encoding
// finds a name stored in another.
#include "KestXMLDrv.h"
#include "tree/tree_text.hpp"

namespace {

// A query must have text; a name that is missing, or whose tag has no text
// form, never matches.
bool matches(const XML_STRING *name, const kx::TreeText &query) noexcept {
  return name && kx::hasTextForm(name->Encoding) && kx::sameCharacters(kx::textOf(name), query);
}

}  // namespace

extern "C" EFI_STATUS GetAttributeByName2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                          const XML_STRING *Name, XML_ATTRIBUTE2 **Attribute) noexcept {
  if (!This || !Node || !Name || !Name->Data || !Attribute) return EFI_INVALID_PARAMETER;
  if (!kx::hasTextForm(Name->Encoding)) return EFI_NOT_FOUND;
  const kx::TreeText query = kx::textOf(Name);
  for (XML_ATTRIBUTE2 *a = Node->Attributes; a; a = a->Next) {
    if (matches(a->Name, query)) {
      *Attribute = a;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// The candidates are the node itself and then each first child below it;
// no sibling is ever visited.
extern "C" EFI_STATUS GetNodeByNameDepthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                                  const XML_STRING *Name, XML_NODE2 **Found) noexcept {
  if (!This || !Node || !Name || !Name->Data || !Found) return EFI_INVALID_PARAMETER;
  if (!kx::hasTextForm(Name->Encoding)) return EFI_NOT_FOUND;
  const kx::TreeText query = kx::textOf(Name);
  for (XML_NODE2 *n = Node; n; n = n->Children) {
    if (matches(n->Name, query)) {
      *Found = n;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// The same search under its other name: both always give the same answer.
extern "C" EFI_STATUS GetNodeByNameBreadthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                                    const XML_STRING *Name, XML_NODE2 **Found) noexcept {
  return GetNodeByNameDepthFirstXML2(This, Node, Name, Found);
}
