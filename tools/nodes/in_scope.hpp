// The namespace declarations an element printed on its own needs to be read
// alone: the prefixes (the default one included) that its name and its
// attributes use and that only an ancestor declares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodes/nodes.hpp"

namespace kx::tool {

namespace in_scope {

inline std::string textOf(const XML_STRING *string) { return utf8Of(string); }
inline std::string textOf(const char *text) { return text ? text : ""; }

// The declaration of prefix ("" for the default) on node, if it has one.
template <class Node>
const auto *declarationOn(const Node &node, std::string_view prefix) {
  const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (const auto *at = node.Attributes; at; at = at->Next) {
    if (textOf(at->Name) == name) return at;
  }
  return static_cast<decltype(node.Attributes)>(nullptr);
}

}  // namespace in_scope

// " xmlns:p=\"v\"" for each prefix the element uses that an ancestor
// declares and it does not, in the tree's own text (UTF-8 or 8-bit).
template <class Node>
std::string declarationsFromAbove(const Node &node) {
  using in_scope::textOf;
  std::vector<std::string> prefixes;
  const auto use = [&](const std::string &name, bool attribute) {
    const std::size_t colon = name.find(':');
    // An unprefixed attribute is in no namespace; xml and xmlns need no declaration.
    if (colon == name.npos && (attribute || name.empty())) return;
    const std::string prefix = colon == name.npos ? "" : name.substr(0, colon);
    if (prefix == "xml" || prefix == "xmlns" || (attribute && name == "xmlns")) return;
    for (const std::string &known : prefixes) {
      if (known == prefix) return;
    }
    prefixes.push_back(prefix);
  };
  use(textOf(node.Name), false);
  for (const auto *at = node.Attributes; at; at = at->Next) use(textOf(at->Name), true);
  std::string declarations;
  for (const std::string &prefix : prefixes) {
    if (in_scope::declarationOn(node, prefix)) continue;
    for (const Node *above = node.Parent; above; above = above->Parent) {
      const auto *declared = in_scope::declarationOn(*above, prefix);
      if (!declared) continue;
      const std::string value = textOf(declared->Value);
      const char quote = value.find('"') == value.npos ? '"' : '\'';
      declarations += " " + textOf(declared->Name) + "=" + quote + value + quote;
      break;
    }
  }
  return declarations;
}

}  // namespace kx::tool
