// The library's records of the model's elements, by their place among the
// elements in document order: the tree walked in that order.
#pragma once

#include <algorithm>
#include <vector>

#include "KestXMLDrv.h"
#include "host/failure.hpp"
#include "source/source_document.hpp"

namespace kx::tool {

template <class Node>
std::vector<Node *> elementRecords(Node *root, std::size_t elements, const std::string &name) {
  std::vector<Node *> records;
  // Depth first, on a stack of the siblings still to come: the records in
  // the order of the document's elements.
  std::vector<Node *> pending{root};
  while (!pending.empty()) {
    Node *node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (node->Name) records.push_back(node);
    pending.push_back(node->Next);
    pending.push_back(node->Children);
  }
  if (records.size() != elements ||
      std::find(records.begin(), records.end(), nullptr) != records.end())
    documentError(name + ": the tree does not hold the document's elements as written");
  return records;
}

// An element's place among the elements.
inline std::size_t elementRank(const source::SourceDocument &source, source::NodeId id) {
  const auto &elements = source.elements();
  return static_cast<std::size_t>(std::lower_bound(elements.begin(), elements.end(), id) -
                                  elements.begin());
}

}  // namespace kx::tool
