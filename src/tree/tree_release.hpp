// Releasing trees and their records. Releasing must work for any shape and
// cannot fail, so it uses neither recursion nor memory of its own. The
// exported release functions and every internal error path come here.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include "KestXMLDrv.h"
#include "base/cache_hints.hpp"

namespace kx {

// With kFetchAhead, a step along a chain of siblings asks the cache for the
// sibling a few steps further. What it buys: chains of siblings may be
// long, and each sibling is a cache and page miss the walk would wait for;
// a tree is mostly laid out in the order it was made, so the step from one
// sibling to the next tends to repeat, and fetching along it overlaps the
// misses (a wrong guess costs a prefetch). Attribute chains are short and
// lie beside their node: there a guess only costs.
template <bool kFetchAhead, class T>
inline void fetchAheadOf(const T *head, const T *next) noexcept {
  if constexpr (kFetchAhead) {
    if (next) fetchAlongStride(head, next, 8);
  }
}

// Reverses a chain linked through next in place; returns its new head.
// The old head's next becomes tail.
template <bool kFetchAhead = false, class T>
T *reverseChain(T *head, T *tail) noexcept {
  while (head) {
    T *next = head->Next;
    fetchAheadOf<kFetchAhead>(head, next);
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
  node = reverseChain<true>(node, static_cast<Node *>(nullptr));
  while (node) {
    releaseLate(node);
    if (Node *children = node->Children) {
      // What comes after this subtree was last read when its chain was
      // reversed, long ago on a long chain: it is fetched while the
      // subtree goes.
      fetchSoon(node->Next);
      node->Children = nullptr;
      node = reverseChain<true>(children, node);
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
  releaseTree(
      node, [](Node *) {}, releaseOwned);
}

// A string's data, then its record: the reverse of how it is made.
inline void releaseString(XML_STRING *string) noexcept {
  if (!string) return;
  ::free(string->Data);
  ::free(string);
}

// Last attribute first, so that the blocks go in the reverse of the order
// the parser makes them (see releaseTree).
inline void releaseAttributes(XML_ATTRIBUTE2 *attribute) noexcept {
  for (attribute = reverseChain(attribute, static_cast<XML_ATTRIBUTE2 *>(nullptr)); attribute;) {
    XML_ATTRIBUTE2 *next = attribute->Next;
    releaseString(attribute->Value);
    releaseString(attribute->Name);
    ::free(attribute);
    attribute = next;
  }
}

inline void releaseNodes(XML_NODE2 *node) noexcept {
  releaseTree(
      node,
      [](XML_NODE2 *n) {
        releaseString(n->Content);
        n->Content = nullptr;
      },
      [](XML_NODE2 *n) {
        releaseAttributes(n->Attributes);
        releaseString(n->Name);
      });
}

inline void releaseAttributes(XML_ATTRIBUTE *attribute) noexcept {
  while (attribute) {
    XML_ATTRIBUTE *next = attribute->Next;
    ::free(attribute->Name);
    ::free(attribute->Value);
    ::free(attribute);
    attribute = next;
  }
}

inline void releaseNodes(XML_NODE *node) noexcept {
  releaseTree(node, [](XML_NODE *n) {
    releaseAttributes(n->Attributes);
    ::free(n->Name);
    ::free(n->Content);
  });
}

}  // namespace kx
