// The namespace declarations an element printed on its own needs to be read
// alone: the prefixes (the default one included) that its names and its
// attributes use, and those of its subtree, and that only an ancestor
// declares.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// The prefix a name uses ("" for the default namespace), or nothing: an
// unprefixed attribute is in no namespace, and xml and xmlns need no
// declaration.
inline std::optional<std::string> prefixUsed(const std::string &name, bool attribute) {
  const std::size_t colon = name.find(':');
  if (colon == name.npos) {
    if (attribute || name.empty()) return std::nullopt;
    return std::string();
  }
  std::string prefix = name.substr(0, colon);
  if (prefix == "xml" || prefix == "xmlns") return std::nullopt;
  return prefix;
}

// The prefix an attribute declares, if it is a declaration.
inline std::optional<std::string> prefixDeclared(const std::string &name) {
  if (name == "xmlns") return std::string();
  if (name.starts_with("xmlns:")) return name.substr(6);
  return std::nullopt;
}

}  // namespace in_scope

// " xmlns:p=\"v\"" for each prefix the element or anything in its subtree
// uses that only an ancestor of the element declares, in the tree's own
// text (UTF-8 or 8-bit). One walk of the subtree, on a stack of its own.
template <class Node>
std::string declarationsFromAbove(const Node &node) {
  using in_scope::textOf;
  std::vector<std::string> needed;
  std::unordered_map<std::string, std::size_t> declaredInside;
  const auto use = [&](const std::optional<std::string> &prefix) {
    if (!prefix) return;
    const auto inside = declaredInside.find(*prefix);
    if (inside != declaredInside.end() && inside->second > 0) return;
    if (std::find(needed.begin(), needed.end(), *prefix) == needed.end()) needed.push_back(*prefix);
  };
  // Each element is met twice: going in (false) and, after its children, coming out (true).
  std::vector<std::pair<const Node *, bool>> pending{{&node, false}};
  while (!pending.empty()) {
    const auto [at, leaving] = pending.back();
    pending.pop_back();
    for (const auto *attribute = at->Attributes; attribute; attribute = attribute->Next) {
      if (const auto prefix = in_scope::prefixDeclared(textOf(attribute->Name))) {
        leaving ? --declaredInside[*prefix] : ++declaredInside[*prefix];
      }
    }
    if (leaving) continue;
    use(in_scope::prefixUsed(textOf(at->Name), false));
    for (const auto *attribute = at->Attributes; attribute; attribute = attribute->Next) {
      use(in_scope::prefixUsed(textOf(attribute->Name), true));
    }
    pending.emplace_back(at, true);
    for (const Node *child = at->Children; child; child = child->Next) {
      pending.emplace_back(child, false);
    }
  }
  std::string declarations;
  for (const std::string &prefix : needed) {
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
