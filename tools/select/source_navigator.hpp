// The document as written, as the expressions see it: the model's nodes
// keep their numbers (its namespace declarations are numbered among the
// attributes, where the expressions pass them over), its names are split
// at their prefix and resolved through the declarations in scope, and its
// characters are decoded, once, where they hold a reference or a line end.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "source/source_document.hpp"
#include "xpath/navigator.hpp"

namespace kx::tool {

class SourceNavigator : public xpath::Navigator {
 public:
  explicit SourceNavigator(const source::SourceDocument &document);

  std::uint32_t size() const override { return static_cast<std::uint32_t>(doc_.size()); }
  xpath::NodeKind kind(std::uint32_t node) const override { return kinds_[node]; }
  std::uint32_t parent(std::uint32_t node) const override { return doc_[node].parent; }
  std::uint32_t end(std::uint32_t node) const override { return end_[node]; }
  std::uint32_t previousSibling(std::uint32_t node) const override;
  std::string_view localName(std::uint32_t node) const override;
  std::string_view qualifiedName(std::uint32_t node) const override;
  std::string_view namespaceUri(std::uint32_t node) const override;
  std::string_view value(std::uint32_t node) const override;
  // Valid until the next call.
  std::span<const xpath::Declaration> declarations(std::uint32_t element) const override;
  bool isId(std::uint32_t attribute) const override {
    return doc_.isId(qualifiedName(doc_[attribute].parent), qualifiedName(attribute));
  }

  // A text's characters as written (a CDATA section's without its
  // markers), with the pieces that follow it.
  std::string written(std::uint32_t node) const;

  // The namespaces the root element's start tag declares, by prefix (""
  // for the default).
  std::vector<std::pair<std::string, std::string>> rootNamespaces() const;

 private:
  // A span's characters as UTF-8: a view of the text, or a kept copy.
  std::string_view utf8(source::ByteSpan span, std::unordered_map<std::uint32_t, std::string> &kept,
                        std::uint32_t node) const;
  struct Spelled {
    std::uint32_t at = 0;                // in the text
    std::uint16_t size = 0, prefix = 0;  // the prefix's size: where its ':' is
  };
  static constexpr std::uint16_t kKept = UINT16_MAX;
  xpath::NodeKind kindOf(std::uint32_t node) const;
  Spelled spelled(std::uint32_t node) const;
  std::string_view prefixOf(std::uint32_t node) const;
  // A text that follows a text: a later piece of the same text node.
  bool continues(std::uint32_t node) const;
  // A text followed by more pieces.
  bool pieces(std::uint32_t node) const;
  template <class Piece>
  std::string_view joined(std::uint32_t node, std::unordered_map<std::uint32_t, std::string> &kept,
                          Piece piece) const;
  // The namespace a prefix stands for at an element; none when unbound.
  std::optional<std::string_view> resolve(std::uint32_t element, std::string_view prefix) const;

  const source::SourceDocument &doc_;
  std::vector<std::uint32_t> end_;
  std::vector<xpath::NodeKind> kinds_;
  std::vector<Spelled> spelled_;
  bool declares_ = false;  // whether any start tag declares a namespace
  // Names and characters of 8-bit text made UTF-8; values decoded.
  mutable std::unordered_map<std::uint32_t, std::string> names_, converted_, values_, raws_;
  mutable std::unordered_map<std::uint32_t, std::string_view> uris_;
  mutable std::vector<xpath::Declaration> declarations_;
};

}  // namespace kx::tool
