// The library's record of an element read on its own (source/standalone.hpp)
// rather than from the whole document's tree: for a command that prints a
// few elements of a large document. The small document's reading is
// checked against the whole document's model, node by node, and its
// records against that reading (names, attributes, the elements below);
// where anything differs there is no lifted record and the caller reads
// the whole tree as before.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/failure.hpp"
#include "host/host.hpp"
#include "nodes/nodes.hpp"
#include "read/document.hpp"
#include "select/records.hpp"
#include "source/source_reading.hpp"
#include "source/standalone.hpp"

namespace kx::tool {

template <class Client>
struct LiftedRecord {
  std::unique_ptr<Document> document;  // the small document the tree was read from
  typename Client::Tree tree;
  typename Client::Node *record;  // the element's, inside its ancestors' records
};

namespace lifting {

// Whether each record carries the name and the number of attributes the
// model gives the element of the same place.
template <class Node>
bool recordsMatch(const std::vector<Node *> &records, const source::SourceDocument &part) {
  for (std::size_t k = 0; k < records.size(); ++k) {
    const source::SourceNode &element = part[part.elements()[k]];
    if (NodesOf<Node>::name(*records[k]) != part.utf8(element.name)) return false;
    std::uint32_t attributes = 0;
    for (auto *a = records[k]->Attributes; a; a = a->Next) ++attributes;
    if (attributes != element.attributes) return false;
  }
  return true;
}

}  // namespace lifting

// reading: the one the whole document was read with. A tag reads the
// bytes as they come, a byte-order mark among them, which a piece of them
// would not repeat: with a tag, only a text that begins with its
// declaration is lifted.
template <class Client>
std::optional<LiftedRecord<Client>> liftRecord(const Client &client, const Host &host,
                                               const source::SourceDocument &whole,
                                               const Document &document, std::uint32_t reading,
                                               source::NodeId element) {
  if (reading != kAutoEncoding && reading != XML_ENC_WCHAR &&
      !document.bytes().starts_with("<?xml"))
    return std::nullopt;
  std::optional<source::Standalone> lifted = source::standaloneText(whole, document, element);
  if (!lifted) return std::nullopt;
  try {
    auto alone =
        std::make_unique<Document>(std::move(lifted->text), document.name(), reading, host);
    if (alone->tag() != document.tag() || alone->addedDeclaration()) return std::nullopt;
    const source::SourceDocument part = source::readSource(*alone, nullptr);
    if (!source::readsAlike(whole, *lifted, part)) return std::nullopt;
    typename Client::Tree tree = client.parse(*alone);
    const auto records = elementRecords(tree.get(), part.elements().size(), document.name());
    if (!lifting::recordsMatch(records, part)) return std::nullopt;
    typename Client::Node *record = records[lifted->ancestors.size()];
    return LiftedRecord<Client>{std::move(alone), std::move(tree), record};
  } catch (const Failure &) {
    return std::nullopt;
  }
}

}  // namespace kx::tool
