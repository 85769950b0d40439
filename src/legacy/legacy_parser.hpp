// The legacy parser: the engine in the legacy dialect over 8-bit text,
// building the version-1 tree of plain C strings, with its own two rules:
// a UTF-16 document is narrowed first (narrowing.hpp), and a declaration
// followed by no element gives a root with every field NULL.
#pragma once

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "base/status.hpp"
#include "legacy/dialect.hpp"
#include "legacy/narrowing.hpp"
#include "parse/parse_document.hpp"
#include "parse/text_steps.hpp"
#include "tree/version1_tree.hpp"

namespace kx::legacy {

// The root of the document's tree; NULL for a text without declaration and
// when memory ran out. The caller's text is only read.
inline XML_NODE *parseDocument(const char *document) noexcept {
  bool narrowed = false;
  const char *text = narrowedDocument(document, narrowed);
  if (!text) return nullptr;
  const Owned<char> copy(narrowed ? const_cast<char *>(text) : nullptr);
  const auto whole = wholeText(text);
  const auto *from = afterDeclaration(whole);
  if (!from) return nullptr;
  XML_NODE *root = nullptr;
  const Status status = parseElements(whole, from, kLegacyDialect, Version1Tree{}, &root);
  if (status == Status::kNotFound) return zalloc<XML_NODE>();
  return status == Status::kOk ? root : nullptr;
}

}  // namespace kx::legacy
