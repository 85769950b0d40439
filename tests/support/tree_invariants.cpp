#include "tree_invariants.hpp"

#include <cwchar>
#include <utility>
#include <vector>

namespace kxtest {
namespace {

void appendUtf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

::testing::AssertionResult stringOk(const XML_STRING *s, uint32_t tag, const char *what) {
  if (!s) return ::testing::AssertionFailure() << what << " is missing";
  if (s->Encoding != tag) return ::testing::AssertionFailure() << what << " has tag " << s->Encoding;
  return ::testing::AssertionSuccess();
}

}  // namespace

std::string utf8Of(const XML_STRING *s) {
  std::string out;
  if (!s || !s->Data) return out;
  if (s->Encoding == XML_ENC_WCHAR) {
    for (auto *w = static_cast<const wchar_t *>(s->Data); *w; ++w) appendUtf8(out, static_cast<uint32_t>(*w));
  } else if (s->Encoding == XML_ENC_CHAR8) {
    for (auto *b = static_cast<const unsigned char *>(s->Data); *b; ++b) appendUtf8(out, *b);
  } else {
    out = static_cast<const char *>(s->Data);
  }
  return out;
}

::testing::AssertionResult treeInvariantsHold(const XML_NODE2 *root, uint32_t tag) {
  if (!root) return ::testing::AssertionFailure() << "no tree";
  if (root->Parent || root->Next || root->Prev)
    return ::testing::AssertionFailure() << "the root has a Parent, Next or Prev";
  std::vector<const XML_NODE2 *> todo{root};
  while (!todo.empty()) {
    const XML_NODE2 *node = todo.back();
    todo.pop_back();
    const std::string name = utf8Of(node->Name);
    if (auto r = stringOk(node->Name, tag, "a node's Name"); !r) return r;
    if (name.empty()) return ::testing::AssertionFailure() << "a node has an empty name";
    if (node->Content) {
      if (auto r = stringOk(node->Content, tag, "Content"); !r) return r << " (node " << name << ")";
    } else if (node->Children) {
      return ::testing::AssertionFailure() << name << " has children but no content";
    }
    const XML_ATTRIBUTE2 *previousAttribute = nullptr;
    for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
      if (a->Prev != previousAttribute) return ::testing::AssertionFailure() << "attribute Prev broken on " << name;
      if (auto r = stringOk(a->Name, tag, "an attribute's Name"); !r) return r << " (node " << name << ")";
      if (auto r = stringOk(a->Value, tag, "an attribute's Value"); !r) return r << " (node " << name << ")";
      previousAttribute = a;
    }
    const XML_NODE2 *previous = nullptr;
    for (const XML_NODE2 *child = node->Children; child; child = child->Next) {
      if (child->Parent != node) return ::testing::AssertionFailure() << "a child of " << name << " has another Parent";
      if (child->Prev != previous) return ::testing::AssertionFailure() << "child Prev broken under " << name;
      previous = child;
      todo.push_back(child);
    }
  }
  return ::testing::AssertionSuccess();
}

std::string describe(const XML_NODE2 *root) {
  std::string out;
  // Each entry: a node to write, or (nullptr) a closing brace.
  std::vector<std::pair<const XML_NODE2 *, bool>> todo{{root, false}};
  while (!todo.empty()) {
    auto [node, close] = todo.back();
    todo.pop_back();
    if (close) {
      out += '}';
      continue;
    }
    if (!node) continue;
    if (!out.empty() && out.back() != '{') out += ' ';
    out += utf8Of(node->Name);
    if (node->Attributes) {
      out += '[';
      for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
        if (a != node->Attributes) out += ',';
        out += utf8Of(a->Name) + "=" + utf8Of(a->Value);
      }
      out += ']';
    }
    out += node->Content ? "'" + utf8Of(node->Content) + "'" : "!";
    if (node->Children) {
      out += '{';
      todo.push_back({nullptr, true});
      std::vector<const XML_NODE2 *> children;
      for (const XML_NODE2 *c = node->Children; c; c = c->Next) children.push_back(c);
      for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({*it, false});
    }
  }
  return out;
}

}  // namespace kxtest
