// How the engine's walks see a tree. Both tree forms have the same links
// (Name, Content, Attributes, Parent, Children, Next, Prev); they differ in
// what a string is and how a detached attribute is released. A walk written
// against TreeTraits<Node> therefore serves both: the version-2 writer over
// XML_NODE2 and the 8-bit writer of the version-1 and legacy operations over
// XML_NODE.
#pragma once

#include <stdlib.h>

#include "KestXMLDrv.h"
#include "tree/tree_text.hpp"

namespace kx {

template <class Node>
struct TreeTraits;

template <>
struct TreeTraits<XML_NODE2> {
  using Node = XML_NODE2;
  using Attribute = XML_ATTRIBUTE2;
  static void releaseAttribute(Attribute *a) noexcept {
    xmlstringfree(a->Name);
    xmlstringfree(a->Value);
    ::free(a);
  }
};

template <>
struct TreeTraits<XML_NODE> {
  using Node = XML_NODE;
  using Attribute = XML_ATTRIBUTE;
  static void releaseAttribute(Attribute *a) noexcept {
    ::free(a->Name);
    ::free(a->Value);
    ::free(a);
  }
};

}  // namespace kx
