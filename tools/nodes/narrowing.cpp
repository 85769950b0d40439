/*
 * Walks a version-2 tree and collects the characters above U+00FF in its names, attributes and
 * texts into one report. findTreeNarrowing hands each string to a Finder, which keeps the first
 * such character with its place and counts them all. The result is empty when there are none, and
 * describedCharacter words the character for a message.
 */
#include "nodes/narrowing.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

#include "nodes/nodes.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

// The element's path, with a position where siblings share its name.
std::string pathOf(const XML_NODE2 *node) {
  std::string path;
  for (; node; node = node->Parent) {
    const std::string name = utf8Of(node->Name);
    std::size_t before = 0, same = 0;
    const XML_NODE2 *first = node;
    while (first->Prev) first = first->Prev;
    // The count runs on past the node, since a position is shown only when a namesake exists: the
    // second of three b gives before 2 and same 3, so /b[2], while a lone b stays /b.
    for (const XML_NODE2 *at = first; at; at = at->Next) {
      if (utf8Of(at->Name) != name) continue;
      ++same;
      if (at == node) before = same;
    }
    path.insert(0, "/" + name + (same > 1 ? "[" + std::to_string(before) + "]" : ""));
  }
  return path;
}

class Finder {
 public:
  void look(const XML_STRING *string, const XML_NODE2 *node, const char *what,
            const std::string &attribute = "") {
    const std::string text = utf8Of(string);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t start = at;
      // decodeUtf8 moves at past what it read, so start to at spans the character's own bytes.
      // Bytes that are not UTF-8 are skipped uncounted.
      const char32_t c = xml::decodeUtf8(text, at);
      if (c == xml::kNotUtf8 || c <= 0xFF) continue;
      if (!found_) {
        found_ = TreeNarrowing{c, text.substr(start, at - start),
                               std::string(what) + attribute + " of " + pathOf(node), 0};
      }
      ++found_->count;
    }
  }
  std::optional<TreeNarrowing> result() const { return found_; }

 private:
  std::optional<TreeNarrowing> found_;
};

}  // namespace

std::optional<TreeNarrowing> findTreeNarrowing(const XML_NODE2 *root) {
  Finder finder;
  std::vector<const XML_NODE2 *> pending{root};
  while (!pending.empty()) {
    const XML_NODE2 *node = pending.back();
    pending.pop_back();
    // Missing links are pushed unchecked below, and root itself may be null.
    if (!node) continue;
    finder.look(node->Name, node, "the name");
    for (const XML_ATTRIBUTE2 *at = node->Attributes; at; at = at->Next) {
      finder.look(at->Name, node, "the name of an attribute");
      finder.look(at->Value, node, "the attribute @", utf8Of(at->Name));
    }
    finder.look(node->Content, node, "the text");
    // Document order: the children before the next sibling.
    pending.push_back(node->Next);
    pending.push_back(node->Children);
  }
  return finder.result();
}

std::string describedCharacter(char32_t c, const std::string &shown) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return std::string(code) + " '" + shown + "'";
}

}  // namespace kx::tool
