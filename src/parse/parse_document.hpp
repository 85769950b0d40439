// A whole document read the version-2 way (UTF-16 behind its mark decoded,
// marks skipped, comments removed, same-named elements nested) into the
// tree form that Tree builds. XMLParseDocv2 and the version-1 ParseDoc both
// come here, so the two interfaces cannot drift apart.
#pragma once

#include "KestXMLDrv.h"
#include "parse/document_input.hpp"
#include "parse/text_steps.hpp"

namespace kx {

namespace detail {

template <class Unit, class Tree>
EFI_STATUS parseText(const Unit *text, size_t length, Tree tree, typename Tree::Node **root) noexcept {
  const Span<Unit> whole{text, text + length};
  const Unit *from = afterDeclaration(whole);
  if (!from) return EFI_INVALID_PARAMETER;
  typename Tree::Node *node = nullptr;
  switch (parseElements(whole, from, kVersion2Dialect, tree, &node)) {
    case DocumentParse::kNoElement: return EFI_INVALID_PARAMETER;
    case DocumentParse::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case DocumentParse::kTree: break;
  }
  *root = node;
  return EFI_SUCCESS;
}

}  // namespace detail

// Stores the root in *root only on success.
template <class Tree>
EFI_STATUS parseDocument(const XML_STRING &document, Tree tree, typename Tree::Node **root) noexcept {
  DocumentText text;
  switch (prepareDocument(document, text)) {
    case InputStatus::kRefused: return EFI_INVALID_PARAMETER;
    case InputStatus::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case InputStatus::kReady: break;
  }
  return text.units ? detail::parseText(text.units, text.length, tree, root)
                    : detail::parseText(text.bytes, text.length, tree, root);
}

}  // namespace kx
