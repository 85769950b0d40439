// Making and releasing version-1 nodes and attribute lists.
#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "tree/tree_walk.hpp"
#include "tree/text8.hpp"

extern "C" {

XML_NODE *internalCreateXMLNode(const char *Name) noexcept {
  if (!Name) return nullptr;
  kx::Owned<XML_NODE> node(kx::zalloc<XML_NODE>());
  if (!node) return nullptr;
  node->Name = kx::v1::copyText(Name);
  return node->Name ? node.release() : nullptr;
}

void internalFreeAttributes(XML_ATTRIBUTE *Attribute) noexcept {
  while (Attribute) {
    XML_ATTRIBUTE *next = Attribute->Next;
    ::free(Attribute->Name);
    ::free(Attribute->Value);
    ::free(Attribute);
    Attribute = next;
  }
}

void internalFreeXMLData(XML_NODE *Node) noexcept {
  kx::releaseTree(Node, [](XML_NODE *node) {
    internalFreeAttributes(node->Attributes);
    ::free(node->Name);
    ::free(node->Content);
  });
}

}  // extern "C"
