// The library's version-2 tree as the expressions see it, as it stands
// after the edits made so far: elements, their attributes (the xmlns ones
// as namespace declarations) and an element's Content, when it holds more
// than white space, as its one text node before its children. One entry
// per node holds only its links and its record: names and values are read
// from the records when asked for (so a value set in place reads anew),
// decoded as the document as written decodes them.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"
#include "source/source_document.hpp"
#include "xpath/navigator.hpp"

namespace kx::tool {

class RecordNavigator : public xpath::Navigator {
 public:
  // decoder: reads references as the document as written reads them; it
  // is only kept while numbering, and asked once values are.
  RecordNavigator(XML_NODE2 *root, const source::SourceDocument &decoder);

  std::uint32_t size() const override { return static_cast<std::uint32_t>(nodes_.size()); }
  xpath::NodeKind kind(std::uint32_t node) const override { return nodes_[node].kind(); }
  std::uint32_t parent(std::uint32_t node) const override { return nodes_[node].parent; }
  std::uint32_t end(std::uint32_t node) const override {
    return holdsElement(node) ? elements_[nodes_[node].element()].end : node + 1;
  }
  std::uint32_t previousSibling(std::uint32_t node) const override {
    return holdsElement(node) ? elements_[nodes_[node].element()].prev : xpath::kNoNode;
  }
  std::string_view localName(std::uint32_t node) const override;
  std::string_view qualifiedName(std::uint32_t node) const override;
  std::string_view namespaceUri(std::uint32_t node) const override;
  std::string_view value(std::uint32_t node) const override;
  std::span<const xpath::Declaration> declarations(std::uint32_t element) const override;
  bool isId(std::uint32_t attribute) const override;

  // The records of a node: an element's (a text's: the element holding
  // it), and an attribute's with its element.
  XML_NODE2 *element(std::uint32_t node) const;
  XML_ATTRIBUTE2 *attribute(std::uint32_t node) const;
  // An element's rank among the elements, in document order, from 0.
  std::uint32_t elementRank(std::uint32_t element) const { return nodes_[element].element() - 1; }

  // The namespaces the root element declares, by prefix ("" for the default).
  std::vector<std::pair<std::string, std::string>> rootNamespaces() const;

  // The elements numbered had values set in place. Their entries stay
  // when their attributes and text node are the same nodes as before;
  // otherwise (an attribute added, a text come or gone, a declaration
  // changed) everything is numbered again.
  void refresh(const std::vector<std::uint32_t> &elements);

 private:
  // One per node, kept small: a document has millions.
  struct Entry {
    // An element's or text's element; an attribute's own record.
    union {
      XML_NODE2 *element;
      XML_ATTRIBUTE2 *attribute;
    } record;
    std::uint32_t parent;
    // The kind in the top bits; an element's (and the document node's)
    // place among the elements below them.
    std::uint32_t bits;
    static constexpr unsigned kKindShift = 29;
    static constexpr std::uint32_t kElementMask = (1u << kKindShift) - 1;
    xpath::NodeKind kind() const { return static_cast<xpath::NodeKind>(bits >> kKindShift); }
    std::uint32_t element() const { return bits & kElementMask; }
  };
  // What only elements and the document node have.
  struct ElementLinks {
    std::uint32_t end, prev;
    // The nearest ancestor-or-self that declares a namespace.
    std::uint32_t scope;
  };
  struct Declaring {
    std::uint32_t element, first, count;
  };

  void build();
  bool holdsElement(std::uint32_t node) const {
    const xpath::NodeKind kind = nodes_[node].kind();
    return kind == xpath::NodeKind::Element || kind == xpath::NodeKind::Document;
  }
  ElementLinks &links(std::uint32_t node) { return elements_[nodes_[node].element()]; }
  const ElementLinks &links(std::uint32_t node) const { return elements_[nodes_[node].element()]; }
  void push(XML_NODE2 *element, XML_ATTRIBUTE2 *attribute, std::uint32_t parent,
            xpath::NodeKind kind);
  std::uint32_t addElement(XML_NODE2 *node, std::uint32_t parent, std::uint32_t prev);
  bool sameShape(std::uint32_t element) const;
  // A string of the records as the tool reads it (utf8Of): a view of its
  // own bytes, or a kept copy of wide text made UTF-8.
  std::string_view utf8(const XML_STRING *string, std::uint32_t node,
                        std::unordered_map<std::uint32_t, std::string> &kept) const;
  std::string_view resolve(std::uint32_t element, std::string_view prefix) const;

  XML_NODE2 *root_;
  const source::SourceDocument &decoder_;
  std::vector<Entry> nodes_;
  std::vector<ElementLinks> elements_;
  // The declarations' values are decoded when first asked for, so that
  // numbering asks nothing of the decoder.
  mutable std::vector<xpath::Declaration> declarations_;
  mutable bool undecoded_ = false;
  std::vector<Declaring> declaring_;          // by element number
  mutable std::deque<std::string> declared_;  // the declarations' strings
  // Strings made for the views handed out: wide names made UTF-8, and
  // values made UTF-8 or decoded, by node number.
  mutable std::unordered_map<std::uint32_t, std::string> names_, values_;
};

}  // namespace kx::tool
