// What an edit puts into a version-2 tree is made by the library itself, as
// any client would make it: strings with the library's builders, nodes with
// CreateXMLNode2, and whatever an edit takes out released with FreeXMLData2,
// freeAttributes2 and xmlstringfree.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "KestXMLDrv.h"
#include "host/host.hpp"

namespace kx::tool {

class TreeBuilders {
 public:
  explicit TreeBuilders(const Host &host);

  using String = LibraryStrings::String;

  // The UTF-8 text as a string of the tag; an 8-bit tree takes its bytes as
  // they are, as the rest of the tool reads 8-bit text. Throws std::bad_alloc
  // when the library cannot make it.
  String string(std::uint32_t tag, std::string_view utf8) const { return strings_.word(tag, utf8); }
  const LibraryStrings &strings() const { return strings_; }

  // A new node with that name and nothing else.
  XML_NODE2 *node(std::uint32_t tag, std::string_view name) const;

  // An attribute record the tree owns from then on; the library has no
  // builder for one, so it is a zeroed block from the C allocator, which is
  // what freeAttributes2 releases.
  static XML_ATTRIBUTE2 *attribute();

  void release(XML_STRING *string) const { strings_.release(string); }
  // Takes the node out of its sibling chain first, so nothing after it goes too.
  void release(XML_NODE2 *node) const;
  // Only this attribute: it is cut from the ones after it first.
  void release(XML_ATTRIBUTE2 *attribute) const;

 private:
  using FreeAttributes = void (*)(XML_ATTRIBUTE2 *);

  const Host &host_;
  const LibraryStrings &strings_;
  FreeAttributes freeAttributes_;
};

}  // namespace kx::tool
