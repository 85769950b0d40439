// What the builder makes for the version-1 interface: XML_NODE and
// XML_ATTRIBUTE records whose strings are plain 8-bit texts.
#pragma once

#include <stdlib.h>

#include "KestXMLDrv.h"
#include "text/tree_strings.hpp"

namespace kx {

struct Version1Tree {
  using Node = XML_NODE;
  using Attribute = XML_ATTRIBUTE;

  char *text(const Span<unsigned char> *spans, size_t count) const noexcept {
    return newPlainText<char>(spans, count);
  }
  // Characters decoded from a UTF-16 document are narrowed, '?' above 0xFF.
  char *text(const Span<wchar_t> *spans, size_t count) const noexcept {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += measure(XML_ENC_CHAR8, sourceOf(spans[i]));
    char *text = static_cast<char *>(::malloc(n + 1));
    if (!text) return nullptr;
    char *w = text;
    for (size_t i = 0; i < count; ++i) w += fill(XML_ENC_CHAR8, sourceOf(spans[i]), w);
    *w = 0;
    return text;
  }
  void release(XML_NODE *node) const noexcept { internalFreeXMLData(node); }
  void release(XML_ATTRIBUTE *attribute) const noexcept { internalFreeAttributes(attribute); }
};

}  // namespace kx
