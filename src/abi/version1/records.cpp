// Making and releasing version-1 nodes and attribute lists.
#include <string.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "tree/version1_tree.hpp"

extern "C" {

// Builds single version-1 nodes and hands whole trees and attribute lists to the shared release
// routines. A new node stays with its scoped owner until its name is copied, so a failed copy
// returns null.
XML_NODE *internalCreateXMLNode(const char *Name) noexcept {
  if (!Name) return nullptr;
  kx::Owned<XML_NODE> node(kx::zalloc<XML_NODE>());
  if (!node) return nullptr;
  node->Name = kx::Version1Tree::newText8(Name, strlen(Name));
  return node->Name ? node.release() : nullptr;
}

void internalFreeAttributes(XML_ATTRIBUTE *Attribute) noexcept { kx::releaseAttributes(Attribute); }

void internalFreeXMLData(XML_NODE *Node) noexcept { kx::releaseNodes(Node); }

}  // extern "C"
