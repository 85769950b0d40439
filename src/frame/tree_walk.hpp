// Document-order walk over a node, its later siblings and all their
// descendants, for either tree form. Sibling chains are followed in a loop
// and the ancestors whose later siblings are still to come wait on a heap
// stack, so no stack frame follows the depth of the tree.
#pragma once

#include <stdlib.h>

#include "frame/growable.hpp"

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

namespace kx {

// Releases a node, its subtree and its later siblings, for either tree
// form. Releasing cannot fail, so it uses neither recursion nor memory of
// its own: each node's child chain is spliced in front of its later
// siblings, which turns the tree into one chain freed front to back. Every
// child chain is walked once to find its tail, so the cost is linear.
// releaseOwned frees what the node owns besides its links.
template <class Node, class ReleaseOwned>
void releaseTree(Node *node, ReleaseOwned releaseOwned) noexcept {
  while (node) {
    if (Node *children = node->Children) {
      Node *tail = children;
      while (tail->Next) tail = tail->Next;
      tail->Next = node->Next;
      node->Next = children;
    }
    Node *next = node->Next;
    releaseOwned(node);
    ::free(node);
    node = next;
  }
}

}  // namespace kx
