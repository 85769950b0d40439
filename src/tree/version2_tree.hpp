// What the builder makes for the version-2 interface: XML_NODE2 and
// XML_ATTRIBUTE2 records whose strings carry the document's tag.
#pragma once

#include "KestXMLDrv.h"
#include "text/tree_strings.hpp"

namespace kx {

struct Version2Tree {
  using Node = XML_NODE2;
  using Attribute = XML_ATTRIBUTE2;

  uint32_t tag;

  template <class Unit>
  XML_STRING *text(const Span<Unit> *spans, size_t count) const noexcept {
    return newTreeString(tag, spans, count);
  }
  void release(XML_NODE2 *node) const noexcept { FreeXMLData2(nullptr, node); }
  void release(XML_ATTRIBUTE2 *attribute) const noexcept { freeAttributes2(attribute); }
};

}  // namespace kx
