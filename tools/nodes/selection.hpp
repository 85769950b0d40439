// What a path selects in a parsed tree of either version: the elements its
// steps reach, and of those, the ones that have the attribute or the text
// its last step names.
#pragma once

#include <type_traits>
#include <vector>

#include "nodes/nodes.hpp"
#include "nodes/path.hpp"
#include "nodes/path_match.hpp"
#include "nodes/values.hpp"

namespace kx::tool {

template <class Node>
using NodesOf = std::conditional_t<std::is_same_v<Node, XML_NODE2>, Version2Nodes, Version1Nodes>;

// The elements the steps reach, whatever the last step asks of them.
template <class Node>
std::vector<Node *> reachedElements(const Path &path, Node *root, const LibraryStrings &strings) {
  return PathMatcher<NodesOf<Node>>(path, strings).elements(root);
}

// The elements that hold what the path selects: every reached element, or
// only those with the attribute, or with a text.
template <class Node>
std::vector<Node *> selectedElements(const Path &path, Node *root, const LibraryStrings &strings) {
  std::vector<Node *> elements = reachedElements(path, root, strings);
  if (path.selects == Selects::Elements) return elements;
  const TextQuery attribute(path.attribute, strings);
  std::erase_if(elements, [&](const Node *node) {
    return path.selects == Selects::Attribute ? !NodesOf<Node>::attribute(*node, attribute)
                                              : !holdsText(node->Content);
  });
  return elements;
}

}  // namespace kx::tool
