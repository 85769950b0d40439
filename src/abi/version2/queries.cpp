// Finding an attribute of a node, and a node along a chain of first
// children, by name. Names are compared character by character, the query
// read in its own encoding and each name in its own, so a query in one encoding
// finds a name stored in another.
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "tree/tree_search.hpp"
#include "tree/tree_text.hpp"

namespace {

// A query must have text; a name that is missing, or whose encoding holds
// no text, never matches.
struct NameMatches {
  kx::TreeText query;
  bool operator()(const XML_STRING *name) const noexcept {
    return name && kx::isTextEncoding(name->Encoding) &&
           kx::sameCharacters(kx::textOf(name), query);
  }
};

}  // namespace

extern "C" EFI_STATUS GetAttributeByName2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                          const XML_STRING *Name,
                                          XML_ATTRIBUTE2 **Attribute) noexcept {
  if (!This || !Node || !Name || !Name->Data || !Attribute) return EFI_INVALID_PARAMETER;
  if (!kx::isTextEncoding(Name->Encoding)) return EFI_NOT_FOUND;
  XML_ATTRIBUTE2 *a = kx::attributeNamed(Node->Attributes, NameMatches{kx::textOf(Name)});
  return kx::handOut(a, Attribute);
}

// The candidates are the node itself and then each first child below it;
// no sibling is ever visited.
extern "C" EFI_STATUS GetNodeByNameDepthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                  XML_NODE2 *Node, const XML_STRING *Name,
                                                  XML_NODE2 **Found) noexcept {
  if (!This || !Node || !Name || !Name->Data || !Found) return EFI_INVALID_PARAMETER;
  if (!kx::isTextEncoding(Name->Encoding)) return EFI_NOT_FOUND;
  XML_NODE2 *n = kx::alongFirstChildren(Node, NameMatches{kx::textOf(Name)});
  return kx::handOut(n, Found);
}

// The same search under its other name: both always give the same answer.
extern "C" EFI_STATUS GetNodeByNameBreadthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                    XML_NODE2 *Node, const XML_STRING *Name,
                                                    XML_NODE2 **Found) noexcept {
  return GetNodeByNameDepthFirstXML2(This, Node, Name, Found);
}
