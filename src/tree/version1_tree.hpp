// The version-1 tree form: XML_NODE and XML_ATTRIBUTE records whose
// strings are plain 8-bit texts, each its own block from the C allocator,
// so that clients release them with free.
#pragma once

#include <stdio.h>

#include "tree/tree_form.hpp"

namespace kx {

template <>
struct TreeForm<XML_NODE> : FormRecords<XML_NODE, XML_ATTRIBUTE, char> {
  // Characters decoded from a UTF-16 document are narrowed, '?' above 0xFF.
  template <class Unit>
  char *text(const Span<Unit> *spans, size_t count) const noexcept {
    return newPlainText<char>(spans, count);
  }
  static char *newText8(const char *text, size_t n) noexcept {
    const Span<unsigned char> span{reinterpret_cast<const unsigned char *>(text),
                                   reinterpret_cast<const unsigned char *>(text) + n};
    return newPlainText<char>(&span, 1);
  }
  static TreeText textOf(const char *s) noexcept { return kx::textOf(s); }

  static void release(XML_NODE *node) noexcept { releaseNodes(node); }
  static void release(XML_ATTRIBUTE *attribute) noexcept { releaseAttributes(attribute); }
  static void release(char *string) noexcept { ::free(string); }
  static void releaseAttribute(XML_ATTRIBUTE *a) noexcept {
    ::free(a->Name);
    ::free(a->Value);
    ::free(a);
  }

  // The strings are shown as their bytes; a node has a content line only
  // when its content is not empty.
  static void show(const char *text) noexcept { fputs_unlocked(text, stdout); }
  static bool hasContentLine(const XML_NODE *n) noexcept { return n->Content && *n->Content; }
};

using Version1Tree = TreeForm<XML_NODE>;

}  // namespace kx
