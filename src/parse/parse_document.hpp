// A whole document read into the tree form that Tree builds: the scanner
// finds the root element after the declaration and the builder makes the
// tree of it. XMLParseDocv2 and the version-1 ParseDoc read the document the
// version-2 way (UTF-16 behind its mark decoded, marks skipped, comments
// removed, same-named elements nested), so the two interfaces cannot drift
// apart; the legacy parser runs parseElements in its own dialect.
#pragma once

#include "KestXMLDrv.h"
#include "base/status.hpp"
#include "parse/dialect.hpp"
#include "parse/document_input.hpp"
#include "parse/scanner.hpp"
#include "parse/tree_builder.hpp"

namespace kx {

// The document as it stands after its declaration: "<?xml" first and a '>'.
template <class Unit>
const Unit *afterDeclaration(Span<Unit> text) noexcept {
  if (!startsWith(text.b, text.e, "<?xml")) return nullptr;
  const Unit *gt = findUnit(text.b, text.e, Unit('>'));
  return gt ? gt + 1 : nullptr;
}

// The root element after the declaration and everything in it; not found
// when the text holds no element.
template <class Unit, class Tree>
Status parseElements(Span<Unit> text, const Unit *from, Dialect dialect, Tree tree,
                     typename Tree::Node **root) noexcept {
  Scanner<Unit> scanner(text.b, text.e, dialect.commentsAreText);
  StartTag<Unit> rootTag;
  if (!scanner.firstElement(from, rootTag))
    return scanner.outOfMemory() ? Status::kNoMemory : Status::kNotFound;
  TreeBuilder<Unit, Tree> builder(tree, dialect.nestSameName);
  *root = builder.document(scanner, rootTag);
  return *root ? Status::kOk : Status::kNoMemory;
}

namespace detail {

// A text without declaration or element is no document.
template <class Unit, class Tree>
Status parseText(const Unit *text, size_t length, Tree tree, typename Tree::Node **root) noexcept {
  const Span<Unit> whole{text, text + length};
  const Unit *from = afterDeclaration(whole);
  if (!from) return Status::kInvalid;
  typename Tree::Node *node = nullptr;
  const Status status = parseElements(whole, from, kVersion2Dialect, tree, &node);
  if (status != Status::kOk) return status == Status::kNotFound ? Status::kInvalid : status;
  *root = node;
  return Status::kOk;
}

}  // namespace detail

// Stores the root in *root only on success.
template <class Tree>
Status parseDocument(const XML_STRING &document, Tree tree, typename Tree::Node **root) noexcept {
  DocumentText text;
  const Status status = prepareDocument(document, text);
  if (status != Status::kOk) return status;
  return text.units ? detail::parseText(text.units, text.length, tree, root)
                    : detail::parseText(text.bytes, text.length, tree, root);
}

}  // namespace kx
