// Finding a record by name in either tree form. The caller says what a
// match is (the version-2 queries compare characters across encodings, the
// version-1 ones bytes), so each search is written once.
#pragma once

namespace kx {

// The first attribute of the list whose name matches, or NULL.
template <class Attribute, class Matches>
Attribute *attributeNamed(Attribute *a, Matches matches) noexcept {
  for (; a; a = a->Next)
    if (matches(a->Name)) return a;
  return nullptr;
}

// The node itself and then each first child below it; no sibling is ever
// visited. NULL when none matches.
template <class Node, class Matches>
Node *alongFirstChildren(Node *n, Matches matches) noexcept {
  for (; n; n = n->Children)
    if (matches(n->Name)) return n;
  return nullptr;
}

// The node, then its later siblings, then its earlier ones nearest first.
template <class Node, class Matches>
Node *amongSiblings(Node *node, Matches matches) noexcept {
  for (Node *n = node; n; n = n->Next)
    if (matches(n->Name)) return n;
  for (Node *n = node->Prev; n; n = n->Prev)
    if (matches(n->Name)) return n;
  return nullptr;
}

}  // namespace kx
