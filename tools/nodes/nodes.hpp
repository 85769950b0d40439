// The public tree records of both versions, read the same way: names and
// values compared with text from the command line, and shown as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "KestXMLDrv.h"
#include "host/library_strings.hpp"
#include "output/wide_bytes.hpp"

namespace kx::tool {

// A word from the command line (UTF-8), ready to be compared with a string
// of any tag: 8-bit and UTF-8 strings by their bytes, wide ones by character,
// widened by the library as it widens the tree's own text.
struct TextQuery {
  TextQuery(std::string_view utf8, const LibraryStrings &strings)
      : bytes(utf8), wide(strings.wide(bytes, true)) {}
  std::string bytes;
  std::wstring wide;
};

// Each string is read by its own tag; a record without data is empty text.
inline bool equalsQuery(const XML_STRING &string, const TextQuery &query) {
  switch (string.Encoding) {
    case XML_ENC_WCHAR:
      return std::wstring_view(string.Data ? static_cast<const wchar_t *>(string.Data) : L"") ==
             query.wide;
    case XML_ENC_CHAR8:
    case XML_ENC_UTF8:
      return std::string_view(string.Data ? static_cast<const char *>(string.Data) : "") ==
             query.bytes;
    default:
      return false;
  }
}

inline std::string utf8Of(const XML_STRING *string) {
  if (!string || !string->Data) return {};
  if (string->Encoding == XML_ENC_WCHAR)
    return utf8FromWide(static_cast<const wchar_t *>(string->Data));
  return static_cast<const char *>(string->Data);
}

struct Version2Nodes {
  using Node = XML_NODE2;
  using Attribute = XML_ATTRIBUTE2;

  // A node without a name is passed over wherever it stands, as the library's searches do.
  static bool named(const Node &node) { return node.Name != nullptr; }
  static bool nameIs(const Node &node, const TextQuery &name) {
    return node.Name && equalsQuery(*node.Name, name);
  }
  static std::string name(const Node &node) { return utf8Of(node.Name); }
  static const Attribute *attribute(const Node &node, const TextQuery &name) {
    for (const Attribute *at = node.Attributes; at; at = at->Next) {
      if (at->Name && equalsQuery(*at->Name, name)) return at;
    }
    return nullptr;
  }
  static bool valueIs(const Attribute &attribute, const TextQuery &value) {
    if (!attribute.Value) return value.bytes.empty();
    return equalsQuery(*attribute.Value, value);
  }
};

struct Version1Nodes {
  using Node = XML_NODE;
  using Attribute = XML_ATTRIBUTE;

  static bool named(const Node &node) { return node.Name != nullptr; }
  static bool nameIs(const Node &node, const TextQuery &name) {
    return node.Name && node.Name == name.bytes;
  }
  static std::string name(const Node &node) { return node.Name ? node.Name : ""; }
  static const Attribute *attribute(const Node &node, const TextQuery &name) {
    for (const Attribute *at = node.Attributes; at; at = at->Next) {
      if (at->Name && at->Name == name.bytes) return at;
    }
    return nullptr;
  }
  static bool valueIs(const Attribute &attribute, const TextQuery &value) {
    return std::string_view(attribute.Value ? attribute.Value : "") == value.bytes;
  }
};

template <class Node>
using NodesOf = std::conditional_t<std::is_same_v<Node, XML_NODE2>, Version2Nodes, Version1Nodes>;

}  // namespace kx::tool
