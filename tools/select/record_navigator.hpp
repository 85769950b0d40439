// The library's version-2 tree as the expressions see it, as it stands
// after the edits made so far: elements, their attributes (the xmlns ones
// as namespace declarations) and an element's Content, when it holds more
// than white space, as its one text node before its children. Values are
// read as the records hold them, as written, and decoded once, when
// first asked for.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"
#include "source/source_document.hpp"
#include "xpath/navigator.hpp"

namespace kx::tool {

class RecordNavigator : public xpath::Navigator {
 public:
  // decoder: reads references as the document as written reads them.
  RecordNavigator(XML_NODE2 *root, const source::SourceDocument &decoder);

  std::uint32_t size() const override { return static_cast<std::uint32_t>(nodes_.size()); }
  xpath::NodeKind kind(std::uint32_t node) const override { return nodes_[node].kind; }
  std::uint32_t parent(std::uint32_t node) const override { return nodes_[node].parent; }
  std::uint32_t end(std::uint32_t node) const override { return nodes_[node].end; }
  std::uint32_t previousSibling(std::uint32_t node) const override { return nodes_[node].prev; }
  std::string_view localName(std::uint32_t node) const override;
  std::string_view qualifiedName(std::uint32_t node) const override { return nodes_[node].name; }
  std::string_view namespaceUri(std::uint32_t node) const override { return nodes_[node].uri; }
  std::string_view value(std::uint32_t node) const override;
  std::span<const xpath::Declaration> declarations(std::uint32_t element) const override;
  bool isId(std::uint32_t attribute) const override {
    return decoder_.isId(nodes_[nodes_[attribute].parent].name, nodes_[attribute].name);
  }

  // The records of a node: an element's (a text's: the element holding
  // it), and an attribute's with its element.
  XML_NODE2 *element(std::uint32_t node) const { return nodes_[node].element; }
  XML_ATTRIBUTE2 *attribute(std::uint32_t node) const { return nodes_[node].attribute; }

  // The namespaces the root element declares, by prefix ("" for the default).
  std::vector<std::pair<std::string, std::string>> rootNamespaces() const;

 private:
  struct Entry {
    Entry(xpath::NodeKind kind, std::uint32_t parent, std::uint32_t end, std::uint32_t prev,
          std::string_view name, std::string_view value, XML_NODE2 *element,
          XML_ATTRIBUTE2 *attribute)
        : kind(kind),
          parent(parent),
          end(end),
          prev(prev),
          name(name),
          value(value),
          element(element),
          attribute(attribute) {}
    xpath::NodeKind kind;
    std::uint32_t parent, end, prev;
    std::string_view name, value;
    XML_NODE2 *element;
    XML_ATTRIBUTE2 *attribute;
    std::string_view uri;
    std::size_t local = 0;  // where the local name begins in name
    std::uint32_t firstDeclaration = 0, declarationCount = 0;
    // An element's nearest ancestor-or-self that declares a namespace.
    std::uint32_t scope = xpath::kNoNode;
    // A value not read yet: most never are, so each is read when first asked.
    const XML_STRING *unread = nullptr;
    bool attributeValue = false;
  };

  std::uint32_t addElement(XML_NODE2 *node, std::uint32_t parent, std::uint32_t prev);
  // A string of the records as the tool reads it (utf8Of): a view of its
  // own bytes, or a kept copy of wide text made UTF-8.
  std::string_view utf8(const XML_STRING *string) const;
  // Characters as written with their references decoded: a view where
  // there is nothing to decode.
  std::string_view decoded(const XML_STRING *string, bool attribute) const;
  void resolveNames();

  const source::SourceDocument &decoder_;
  // Values are read as the expressions ask for them.
  mutable std::vector<Entry> nodes_;
  std::vector<xpath::Declaration> declarations_;
  mutable std::deque<std::string> kept_;  // strings the views point into
};

}  // namespace kx::tool
