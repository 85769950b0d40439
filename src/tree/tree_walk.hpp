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

namespace kx {

// Reverses a chain linked through next in place; returns its new head.
// The old head's next becomes tail.
template <class T>
T *reverseChain(T *head, T *tail) noexcept {
  while (head) {
    T *next = head->Next;
    head->Next = tail;
    tail = head;
    head = next;
  }
  return tail;
}

// Releases a node, its subtree and its later siblings, for either tree
// form. Releasing cannot fail, so it uses neither recursion nor memory of
// its own, and it frees the blocks in the reverse of the order a parse
// makes them: the allocator's free lists are last-in first-out, so the
// next parse of a like document gets its blocks back in its own order, and
// repeated parses keep the layout of the first one instead of scattering.
//
// The nodes still to be visited form one chain through Next. A node is met
// twice: first its late part goes (releaseLate: what a parse makes when the
// element closes) and its children, reversed, are put in front of it; when
// it comes round again, childless, the rest goes (releaseOwned) and the
// node itself. Every chain is reversed once, so the cost is linear.
template <class Node, class ReleaseLate, class ReleaseOwned>
void releaseTree(Node *node, ReleaseLate releaseLate, ReleaseOwned releaseOwned) noexcept {
  node = reverseChain(node, static_cast<Node *>(nullptr));
  while (node) {
    releaseLate(node);
    if (Node *children = node->Children) {
      // What comes after this subtree was last read when its chain was
      // reversed, long ago on a long chain: it is fetched while the
      // subtree goes.
      __builtin_prefetch(node->Next);
      node->Children = nullptr;
      node = reverseChain(children, node);
      continue;
    }
    Node *next = node->Next;
    releaseOwned(node);
    ::free(node);
    node = next;
  }
}

// The same for a tree whose nodes own nothing made late.
template <class Node, class ReleaseOwned>
void releaseTree(Node *node, ReleaseOwned releaseOwned) noexcept {
  releaseTree(node, [](Node *) {}, releaseOwned);
}

}  // namespace kx
