// The document as the expressions see it, behind an interface that says
// nothing of where it comes from. Nodes are numbered in document order, so a
// number is both a node's identity and its place: an element comes first,
// then its attributes, then its children with their subtrees. The document
// node is 0. Namespace nodes are not numbered: they are made from the
// declarations an element and its ancestors make, as the expressions ask.
// A navigator may number the declarations themselves among an element's
// attributes, as nodes of kind Namespace, and a text's later pieces, as
// nodes of kind Merged: the expressions pass them over.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx::tool::xpath {

enum class NodeKind : std::uint8_t {
  Document,
  Element,
  Attribute,
  Namespace,
  Text,
  Comment,
  ProcessingInstruction,
  // A later piece of a text written in pieces (around a CDATA section): the
  // piece before it holds its characters as one text node.
  Merged,
};

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

// A node of an expression's result: its number, or, for a namespace node,
// its element's number and its rank (from 1) among that element's
// namespaces. Ordered as the document is.
struct Node {
  std::uint32_t index = 0;
  std::uint32_t ns = 0;
  friend constexpr auto operator<=>(const Node &, const Node &) = default;
};

// One namespace declaration of a start tag; an empty prefix is the default
// namespace, and an empty uri undeclares it.
struct Declaration {
  std::string_view prefix;
  std::string_view uri;
};

class Navigator {
 public:
  virtual ~Navigator() = default;

  // How many nodes there are; they are numbered 0 .. size() - 1.
  virtual std::uint32_t size() const = 0;
  virtual NodeKind kind(std::uint32_t node) const = 0;
  // kNoNode for the document node.
  virtual std::uint32_t parent(std::uint32_t node) const = 0;
  // One past the last node of the node's subtree (its attributes included):
  // the nodes after it up to there are its attributes and descendants.
  virtual std::uint32_t end(std::uint32_t node) const = 0;
  // The sibling before it among its parent's children; kNoNode for the
  // first child, an attribute or the document node.
  virtual std::uint32_t previousSibling(std::uint32_t node) const = 0;
  // An element's or attribute's local name, and its name as written; a
  // processing instruction's target (for both). Empty for other nodes.
  virtual std::string_view localName(std::uint32_t node) const = 0;
  virtual std::string_view qualifiedName(std::uint32_t node) const = 0;
  // An element's or attribute's namespace; empty when in none.
  virtual std::string_view namespaceUri(std::uint32_t node) const = 0;
  // The characters of an attribute, text (with its later pieces), comment or
  // processing instruction (its data after the target), references decoded.
  virtual std::string_view value(std::uint32_t node) const = 0;
  // The namespace declarations of an element's start tag.
  virtual std::span<const Declaration> declarations(std::uint32_t element) const = 0;
  // Whether an attribute is of type ID, which id() looks elements up by.
  virtual bool isId(std::uint32_t /*attribute*/) const { return false; }
};

}  // namespace kx::tool::xpath
