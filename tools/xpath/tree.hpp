// What the evaluation asks of the navigator, in terms of result nodes:
// kinds, names and string-values of namespace nodes too, children and
// siblings found from the numbering, an element's namespaces in scope.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xpath/navigator.hpp"

namespace kx::tool::xpath {

inline constexpr std::string_view kXmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";

class Tree {
 public:
  explicit Tree(const Navigator &nav) : nav_(nav), size_(nav.size()) {}

  const Navigator &nav() const { return nav_; }
  std::uint32_t size() const { return size_; }

  NodeKind kind(Node node) const { return node.ns ? NodeKind::Namespace : nav_.kind(node.index); }
  std::uint32_t end(std::uint32_t index) const { return nav_.end(index); }
  // A namespace node's parent is its element.
  std::uint32_t parent(Node node) const { return node.ns ? node.index : nav_.parent(node.index); }

  // An attribute, or a declaration the navigator numbers among them: part
  // of a start tag, on no axis but its own.
  bool inTag(std::uint32_t index) const {
    const NodeKind kind = nav_.kind(index);
    return kind == NodeKind::Attribute || kind == NodeKind::Namespace;
  }
  // Whether the child, descendant, following and preceding axes hold it.
  bool onTreeAxes(std::uint32_t index) const {
    const NodeKind kind = nav_.kind(index);
    return kind != NodeKind::Attribute && kind != NodeKind::Namespace && kind != NodeKind::Merged;
  }
  bool hasChildren(NodeKind kind) const {
    return kind == NodeKind::Element || kind == NodeKind::Document;
  }
  std::uint32_t firstChild(std::uint32_t index) const {
    const NodeKind own = nav_.kind(index);
    if (!hasChildren(own)) return kNoNode;
    const std::uint32_t last = nav_.end(index);
    std::uint32_t child = index + 1;
    while (child < last && inTag(child)) ++child;
    return child < last ? child : kNoNode;
  }
  std::uint32_t nextSibling(std::uint32_t index) const {
    const std::uint32_t up = nav_.parent(index);
    if (up == kNoNode || inTag(index)) return kNoNode;
    const std::uint32_t last = nav_.end(up);
    std::uint32_t next = nav_.end(index);
    while (next < last && nav_.kind(next) == NodeKind::Merged) next = nav_.end(next);
    return next < last ? next : kNoNode;
  }
  // The element's attributes are the nodes right after it.
  std::uint32_t firstAttribute(std::uint32_t element) const { return nextAttribute(element); }
  std::uint32_t nextAttribute(std::uint32_t at) const {
    std::uint32_t next = at + 1;
    while (next < size_ && nav_.kind(next) == NodeKind::Namespace) ++next;
    return next < size_ && nav_.kind(next) == NodeKind::Attribute ? next : kNoNode;
  }

  std::string_view localName(Node node) const;
  std::string_view qualifiedName(Node node) const;
  std::string_view namespaceUri(Node node) const;

  // The string-value; `scratch` holds it when it must be put together.
  std::string_view stringValue(Node node, std::string &scratch) const;

  // The element's namespaces in scope, by prefix, "xml" among them; a
  // namespace node's rank counts from 1 in this list.
  const std::vector<Declaration> &inScope(std::uint32_t element) const;

  // The first element in document order with an attribute of type ID whose
  // value, its spaces collapsed, is the given one; kNoNode when there is none.
  // The first call reads every node's kind once (indexed() tells whether
  // that is done).
  std::uint32_t elementById(std::string_view id) const;
  bool indexed() const { return ids_.has_value(); }

 private:
  const Navigator &nav_;
  std::uint32_t size_;
  mutable std::uint32_t scopeOf_ = kNoNode;
  mutable std::vector<Declaration> scope_;
  mutable std::optional<std::map<std::string, std::uint32_t, std::less<>>> ids_;
};

}  // namespace kx::tool::xpath
