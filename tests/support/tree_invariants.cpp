/*
 * Walks a tree from its root with an explicit stack and returns at the first broken rule. Links
 * are compared with the route the walk itself took, so a child's Parent and Prev are checked from
 * its parent's loop, while its strings and attributes wait until it is popped.
 */
#include "tree_invariants.hpp"

#include <cwchar>
#include <vector>

namespace kxtest {
namespace {

::testing::AssertionResult stringOk(const XML_STRING *s, uint32_t tag, const char *what) {
  // Only the record and its tag are checked; a null Data passes, which leaves emptiness to
  // hasText.
  if (!s) return ::testing::AssertionFailure() << what << " is missing";
  if (s->Encoding != tag)
    return ::testing::AssertionFailure() << what << " has tag " << s->Encoding;
  return ::testing::AssertionSuccess();
}

// Whether a string holds at least one character (read by its unit width).
bool hasText(const XML_STRING *s) {
  // The unit width matters: a first wide character of 0x0100 has a zero low byte, so on a
  // little-endian machine a byte read would call the string empty.
  if (!s->Data) return false;
  return s->Encoding == XML_ENC_WCHAR ? *static_cast<const wchar_t *>(s->Data) != 0
                                      : *static_cast<const char *>(s->Data) != 0;
}

}  // namespace

::testing::AssertionResult treeInvariantsHold(const XML_NODE2 *root, uint32_t tag) {
  if (!root) return ::testing::AssertionFailure() << "no tree";
  if (root->Parent || root->Next || root->Prev)
    return ::testing::AssertionFailure() << "the root has a Parent, Next or Prev";
  std::vector<const XML_NODE2 *> todo{root};
  while (!todo.empty()) {
    const XML_NODE2 *node = todo.back();
    todo.pop_back();
    // This has to come before hasText, which dereferences the Name without a null check.
    if (auto r = stringOk(node->Name, tag, "a node's Name"); !r) return r;
    if (!hasText(node->Name)) return ::testing::AssertionFailure() << "a node has an empty name";
    const void *name = node;  // named in messages by address
    // Any Content record, even an empty one, satisfies the rule for elements with children; only a
    // null one fails.
    if (node->Content) {
      if (auto r = stringOk(node->Content, tag, "Content"); !r)
        return r << " (node " << name << ")";
    } else if (node->Children) {
      return ::testing::AssertionFailure() << name << " has children but no content";
    }
    const XML_ATTRIBUTE2 *previousAttribute = nullptr;
    for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
      if (a->Prev != previousAttribute)
        return ::testing::AssertionFailure() << "attribute Prev broken on " << name;
      if (auto r = stringOk(a->Name, tag, "an attribute's Name"); !r)
        return r << " (node " << name << ")";
      if (auto r = stringOk(a->Value, tag, "an attribute's Value"); !r)
        return r << " (node " << name << ")";
      previousAttribute = a;
    }
    // Starting from null makes the first child's Prev have to be null. A Next that loops back to
    // an earlier sibling is caught too, because that sibling's Prev cannot match the node just
    // left, so the loop ends.
    const XML_NODE2 *previous = nullptr;
    for (const XML_NODE2 *child = node->Children; child; child = child->Next) {
      if (child->Parent != node)
        return ::testing::AssertionFailure() << "a child of " << name << " has another Parent";
      if (child->Prev != previous)
        return ::testing::AssertionFailure() << "child Prev broken under " << name;
      previous = child;
      todo.push_back(child);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kxtest
