// The size of a tree's indented text, reckoned from the tree before it is
// written: the indentation grows with the depth, so a deep document's
// indented text can be far larger than the document, and one too large is
// refused rather than built.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"

namespace kx::tool {

// Bytes a tree string takes in the output (a wchar_t unit as four).
inline std::uint64_t outputBytes(const char *text) { return text ? std::strlen(text) : 0; }
inline std::uint64_t outputBytes(const XML_STRING *string) {
  if (!string || !string->Data) return 0;
  if (string->Encoding == XML_ENC_WCHAR)
    return 4 * std::wcslen(static_cast<const wchar_t *>(string->Data));
  return std::strlen(static_cast<const char *>(string->Data));
}

// At least the size of the indented text of node, its subtree and its
// following siblings; stops counting once it passes limit.
template <class Node>
std::uint64_t indentedSize(const Node *node, std::uint64_t limit) {
  constexpr std::uint64_t kIndent = 4, kMarkup = 8;  // the brackets of both tags and the line ends
  std::uint64_t size = 0;
  std::vector<std::pair<const Node *, std::uint64_t>> pending{{node, 0}};
  while (!pending.empty() && size <= limit) {
    const auto [at, depth] = pending.back();
    pending.pop_back();
    if (!at) continue;
    const std::uint64_t name = outputBytes(at->Name);
    size +=
        kIndent * depth * (at->Children ? 2 : 1) + 2 * name + kMarkup + outputBytes(at->Content);
    for (auto *attribute = at->Attributes; attribute; attribute = attribute->Next) {
      size += outputBytes(attribute->Name) + outputBytes(attribute->Value) + 4;
    }
    pending.emplace_back(at->Next, depth);
    pending.emplace_back(at->Children, depth + 1);
  }
  return size;
}

// Stops when the indented text of root would be larger than limit bytes;
// instead says what the user may do (the compact form of the command in use).
[[noreturn]] void refuseOversized(std::uint64_t limit, const std::string &file,
                                  const std::string &instead);

template <class Node>
void checkIndentedSize(const Node *root, std::uint64_t limit, const std::string &file,
                       const std::string &instead) {
  if (indentedSize(root, limit) > limit) refuseOversized(limit, file, instead);
}

}  // namespace kx::tool
