// A document built node by node in document order, as a navigator: the
// tests' own, so the engine is tried without any reader. Names with a
// prefix are resolved by the xmlns attributes given, which become
// declarations rather than attributes.
#pragma once

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "xpath/navigator.hpp"

namespace kx::tool::xpath::test {

// Builds a tree as a flat array whose indices are document order, then answers the navigator's
// questions by lookup in it. Calls that add a node go through add(), which takes the innermost
// entry of open_ as parent, so calls must come in the order the nodes would be read. open() pushes
// an element and close() pops it, fixing where its subtree ends. done() empties open_, after which
// nothing more may be added or closed.
class BuiltDocument : public Navigator {
 public:
  BuiltDocument() {
    // The document node takes index 0 and stays at the bottom of open_, so top-level nodes get it
    // as parent; done() closes it last.
    nodes_.push_back(item(NodeKind::Document, kNoNode));
    open_.push_back(0);
  }

  // Moved, never copied: the declarations point into its own strings.
  BuiltDocument(BuiltDocument &&) = default;
  BuiltDocument(const BuiltDocument &) = delete;

  using Attributes = std::initializer_list<std::pair<std::string, std::string>>;

  BuiltDocument &open(const std::string &name, Attributes attributes = {}) {
    const std::uint32_t element = add(NodeKind::Element);
    // Pushed before the attributes are handled, so add() makes the element their parent and
    // resolve() sees its own declarations.
    open_.push_back(element);
    // Declarations are gathered in a pass of their own, so the element's name and its attributes
    // can use a prefix wherever it stands in the list. For "xmlns:p", substr(6) leaves "p".
    for (const auto &[attribute, value] : attributes) {
      if (attribute == "xmlns" || attribute.starts_with("xmlns:")) {
        ++declared_;
        nodes_[element].declarations.push_back(
            {keep(attribute == "xmlns" ? "" : attribute.substr(6)), keep(value)});
      }
    }
    resolve(element, name, true);
    for (const auto &[attribute, value] : attributes) {
      if (attribute == "xmlns" || attribute.starts_with("xmlns:")) continue;
      const std::uint32_t at = add(NodeKind::Attribute);
      nodes_[at].value = value;
      resolve(at, attribute, false);
    }
    return *this;
  }
  BuiltDocument &close() {
    // One past the last descendant: in <b><c/><d/></b> with b at 2, c and d take 3 and 4, and b
    // ends at 5.
    nodes_[open_.back()].end = size();
    open_.pop_back();
    return *this;
  }
  // An element holding only text.
  BuiltDocument &leaf(const std::string &name, const std::string &text,
                      Attributes attributes = {}) {
    return open(name, attributes).text(text).close();
  }
  BuiltDocument &text(const std::string &value) { return leafNode(NodeKind::Text, value); }
  // A later piece of the text just added, such as a CDATA section after it.
  BuiltDocument &piece(const std::string &value) {
    // Needs the text to be the last child of the open element. Merged nodes are not entered in
    // lastChild_, so text("a").piece("b").piece("c") finds the first node both times and makes it
    // "abc".
    std::uint32_t first = lastChild_[open_.back()];
    nodes_[first].value += value;
    leafNode(NodeKind::Merged, value);
    return *this;
  }
  BuiltDocument &comment(const std::string &value) { return leafNode(NodeKind::Comment, value); }
  BuiltDocument &instruction(const std::string &target, const std::string &value) {
    leafNode(NodeKind::ProcessingInstruction, value);
    nodes_.back().local = nodes_.back().qualified = target;
    return *this;
  }
  // Attributes of this name are of type ID.
  BuiltDocument &idAttribute(const std::string &name) {
    ids_.push_back(name);
    return *this;
  }
  // Closes what is still open.
  BuiltDocument &done() {
    while (!open_.empty()) close();
    return *this;
  }

  std::uint32_t size() const override { return static_cast<std::uint32_t>(nodes_.size()); }
  NodeKind kind(std::uint32_t node) const override { return nodes_[node].kind; }
  std::uint32_t parent(std::uint32_t node) const override { return nodes_[node].parent; }
  std::uint32_t end(std::uint32_t node) const override { return nodes_[node].end; }
  std::uint32_t previousSibling(std::uint32_t node) const override { return nodes_[node].previous; }
  std::string_view localName(std::uint32_t node) const override { return nodes_[node].local; }
  std::string_view qualifiedName(std::uint32_t node) const override {
    return nodes_[node].qualified;
  }
  std::string_view namespaceUri(std::uint32_t node) const override { return nodes_[node].uri; }
  std::string_view value(std::uint32_t node) const override { return nodes_[node].value; }
  std::span<const Declaration> declarations(std::uint32_t element) const override {
    return nodes_[element].declarations;
  }
  bool isId(std::uint32_t node) const override {
    return std::find(ids_.begin(), ids_.end(), nodes_[node].qualified) != ids_.end();
  }

 private:
  struct Item {
    NodeKind kind = NodeKind::Document;
    std::uint32_t parent = kNoNode;
    std::uint32_t end = 0;
    std::uint32_t previous = kNoNode;
    std::string local, qualified, uri, value;
    std::vector<Declaration> declarations;
  };

  static Item item(NodeKind kind, std::uint32_t parent) {
    Item item;
    item.kind = kind;
    item.parent = parent;
    return item;
  }
  std::uint32_t add(NodeKind kind) {
    const std::uint32_t parent = open_.back();
    const std::uint32_t index = size();
    // The local variable hides the function of the same name, hence this->.
    Item item = this->item(kind, parent);
    // Right for a node without descendants; close() overwrites it for an element.
    item.end = index + 1;
    // Attributes and merged pieces stay outside the sibling chain and keep kNoNode as previous.
    if (kind != NodeKind::Attribute && kind != NodeKind::Merged) {
      item.previous = lastChild_.size() > parent ? lastChild_[parent] : kNoNode;
      if (lastChild_.size() <= parent) lastChild_.resize(parent + 1, kNoNode);
      lastChild_[parent] = index;
    }
    nodes_.push_back(std::move(item));
    return index;
  }
  BuiltDocument &leafNode(NodeKind kind, const std::string &value) {
    // add() may reallocate nodes_, but it returns before the subscript is applied, so the
    // reference is to the new storage.
    nodes_[add(kind)].value = value;
    return *this;
  }

  // Resolves a prefix through the declarations of the open elements; an
  // unprefixed attribute is in no namespace.
  void resolve(std::uint32_t node, const std::string &qualified, bool element) {
    Item &item = nodes_[node];
    item.qualified = qualified;
    const std::size_t colon = qualified.find(':');
    const std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
    item.local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    if (prefix == "xml") {
      item.uri = "http://www.w3.org/XML/1998/namespace";
      return;
    }
    // Without declarations the walk is skipped; otherwise opening 200000 nested elements would
    // search all open ancestors each time, a quadratic cost.
    if ((prefix.empty() && !element) || declared_ == 0) return;
    // Innermost first, so a nearer declaration hides an outer one. An undeclared prefix leaves uri
    // empty.
    for (auto open = open_.rbegin(); open != open_.rend(); ++open) {
      for (const Declaration &declaration : nodes_[*open].declarations) {
        if (declaration.prefix == prefix) {
          item.uri = std::string(declaration.uri);
          return;
        }
      }
    }
  }
  std::string_view keep(const std::string &text) { return strings_.emplace_back(text); }

  std::vector<Item> nodes_;
  std::vector<std::uint32_t> open_;
  // Last child by parent index, grown on demand; kNoNode where there is none yet.
  std::vector<std::uint32_t> lastChild_;
  // A deque, since adding at its end leaves earlier strings in place and the views in the
  // declarations stay valid.
  std::deque<std::string> strings_;
  std::vector<std::string> ids_;
  // Counts declarations over the whole document and does not fall when an element closes.
  std::size_t declared_ = 0;
};

}  // namespace kx::tool::xpath::test
