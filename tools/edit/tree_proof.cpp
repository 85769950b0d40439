/*
 * Walks two trees in step, parents before children, and stops at the first difference, which it
 * returns as a sentence. Each pair of elements is compared by name, attributes and text before the
 * walk goes down. The climb back uses the parent links, so a deep document needs no recursion.
 */
#include "edit/tree_proof.hpp"

#include <cstring>
#include <cwchar>

#include "nodes/nodes.hpp"
#include "nodes/values.hpp"

namespace kx::tool {

namespace {

// A missing record and one without data count as the same absence, but a present empty string
// differs from both.
bool sameString(const XML_STRING *a, const XML_STRING *b) {
  const bool aEmpty = !a || !a->Data, bEmpty = !b || !b->Data;
  if (aEmpty || bEmpty) return aEmpty == bEmpty;
  if ((a->Encoding == XML_ENC_WCHAR) != (b->Encoding == XML_ENC_WCHAR)) return false;
  if (a->Encoding == XML_ENC_WCHAR)
    return std::wcscmp(static_cast<const wchar_t *>(a->Data),
                       static_cast<const wchar_t *>(b->Data)) == 0;
  return std::strcmp(static_cast<const char *>(a->Data), static_cast<const char *>(b->Data)) == 0;
}

bool sameContent(const XML_STRING *a, const XML_STRING *b) {
  return sameString(a, b) || (!holdsText(a) && !holdsText(b));
}

bool sameAttributes(const XML_ATTRIBUTE2 *a, const XML_ATTRIBUTE2 *b) {
  for (; a && b; a = a->Next, b = b->Next) {
    if (!sameString(a->Name, b->Name) || !sameString(a->Value, b->Value)) return false;
  }
  return !a && !b;
}

}  // namespace

std::optional<std::string> treeDifference(const XML_NODE2 *expected, const XML_NODE2 *read) {
  const XML_NODE2 *a = expected, *b = read;
  // Named only once it differs: the walk visits every element.
  const auto where = [&a] { return "element '" + Version2Nodes::name(*a) + "'"; };
  while (a && b) {
    if (!sameString(a->Name, b->Name))
      return where() + " reads back as '" + Version2Nodes::name(*b) + "'";
    if (!sameAttributes(a->Attributes, b->Attributes)) return where() + ": its attributes differ";
    if (!sameContent(a->Content, b->Content)) return where() + ": its text differs";
    // Past this check both have children or neither has, so b can follow a down without a null
    // test.
    if (!a->Children != !b->Children) return where() + ": its child elements differ";
    if (a->Children) {
      a = a->Children;
      b = b->Children;
      continue;
    }
    // Up to the nearest level with a next sibling, in step.
    while (a && !a->Next) {
      // Here a has no next sibling, so one beside b is extra; the test is repeated at each level
      // climbed.
      if (b->Next) return "element '" + Version2Nodes::name(*b->Next) + "' was not expected";
      if (a == expected) return std::nullopt;
      a = a->Parent;
      b = b->Parent;
    }
    // Keeps a root that has a sibling of its own from leading the walk out of its tree.
    if (!a || a == expected) return std::nullopt;
    if (!b->Next) return "element '" + Version2Nodes::name(*a->Next) + "' is missing";
    a = a->Next;
    b = b->Next;
  }
  return std::nullopt;
}

}  // namespace kx::tool
