// Document-order walk over a node, its later siblings and all their
// descendants, for either tree form. Sibling chains are followed in a loop
// and the ancestors whose later siblings are still to come wait on a heap
// stack, so no stack frame follows the depth of the tree.
#pragma once

#include <stdlib.h>

#include "base/growable.hpp"

namespace kx {

// The visitor offers:
//   bool enter(Node *)  called once per node, parents before children;
//                       false stops the walk
//   void down()         the next node entered is the first child of the last
//   void up()           the children of an ancestor are done
// Returns false when the visitor stopped the walk or the stack could not grow.
template <class Node, class Visitor>
bool walkInDocumentOrder(Node *first, Visitor &visitor) noexcept {
  Growable<Node *> open;
  for (Node *node = first; node;) {
    if (!visitor.enter(node)) return false;
    if (node->Children) {
      if (!open.push(node)) return false;
      visitor.down();
      node = node->Children;
      continue;
    }
    while (!node->Next && !open.empty()) {
      node = open.pop();
      visitor.up();
    }
    node = node->Next;
  }
  return true;
}

}  // namespace kx
