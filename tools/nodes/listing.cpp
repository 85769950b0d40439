#include "nodes/listing.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nodes/nodes.hpp"

namespace kx::tool {

namespace {

// One sibling chain being listed: how many of its elements bear each name
// (counted before the first is listed) and how many of each came so far.
template <class Node>
struct Siblings {
  Node *next;
  std::size_t prefix;  // length of the parent's path
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> names;
};

template <class Nodes, class Node>
Siblings<Node> siblingsFrom(Node *first, std::size_t prefix) {
  Siblings<Node> siblings{first, prefix, {}};
  if (first && first->Next) {
    for (Node *node = first; node; node = node->Next) {
      if (Nodes::named(*node)) ++siblings.names[Nodes::name(*node)].first;
    }
  }
  return siblings;
}

}  // namespace

template <class Nodes>
void listElements(typename Nodes::Node *root,
                  const std::function<void(const std::string &)> &line) {
  using Node = typename Nodes::Node;
  std::string path;
  std::vector<Siblings<Node>> stack;
  stack.push_back(siblingsFrom<Nodes>(root, 0));
  while (!stack.empty()) {
    Siblings<Node> &level = stack.back();
    Node *node = level.next;
    if (!node) {
      stack.pop_back();
      continue;
    }
    level.next = node->Next;
    // A node without a name cannot be selected by any path; nor can what lies below it.
    if (!Nodes::named(*node)) continue;
    std::string name = Nodes::name(*node);
    path.resize(level.prefix);
    path += '/';
    path += name;
    if (const auto shared = level.names.find(name);
        shared != level.names.end() && shared->second.first > 1) {
      path += '[' + std::to_string(++shared->second.second) + ']';
    }
    line(path);
    if (node->Children) stack.push_back(siblingsFrom<Nodes>(node->Children, path.size()));
  }
}

template void listElements<Version1Nodes>(XML_NODE *,
                                          const std::function<void(const std::string &)> &);
template void listElements<Version2Nodes>(XML_NODE2 *,
                                          const std::function<void(const std::string &)> &);

}  // namespace kx::tool
