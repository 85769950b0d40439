/*
 * Compares two trees in step, using a stack of sibling-chain pairs instead of recursion, so a deep
 * tree does not use up the call stack. Each pair of nodes is checked for name, content and
 * attributes before its child chains are pushed. The first difference found ends the comparison
 * with a message giving the node's path and both values. Strings are compared after decoding by
 * readString, which is what lets encodings differ.
 */
#include "tree_equal.hpp"

#include <string>
#include <utility>
#include <vector>

#include "tree_build.hpp"

namespace kxtest {
namespace {

std::string show(const XML_STRING *s) {
  if (!s) return "(missing)";
  std::string out = "\"";
  for (char32_t c : readString(s)) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      out += "\\u{" + std::to_string(static_cast<uint32_t>(c)) + "}";
  }
  return out + "\"";
}

// A missing string equals only another missing one; it differs from an empty string, although
// readString gives the same text for both.
bool same(const XML_STRING *a, const XML_STRING *b) {
  if (!a || !b) return a == b;
  return readString(a) == readString(b);
}

// Empty and missing strings pass as well, since the loop then finds nothing to reject.
bool whitespaceOnly(const XML_STRING *s) {
  for (char32_t c : readString(s))
    if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r') return false;
  return true;
}

// Where a node stands, from its Parent links (enough for a message).
std::string path(const XML_NODE2 *n) {
  std::string out;
  // The walk goes upwards and puts each name in front, stopping after eight. If n is not null by
  // then, ancestors remain and the result opens with dots.
  for (int shown = 0; n && shown < 8; n = n->Parent, ++shown) out = "/" + bytesOf(n->Name) + out;
  return n ? "..." + out : out;
}

}  // namespace

::testing::AssertionResult equalTrees(const XML_NODE2 *expected, const XML_NODE2 *actual,
                                      ParentContent parents) {
  // Pairs of sibling chains still to compare, and the path for messages.
  std::vector<std::pair<const XML_NODE2 *, const XML_NODE2 *>> pending{{expected, actual}};
  // A whole sibling chain is finished before any children are looked at, and the last pair pushed
  // is taken first, so the difference reported need not be the first in document order.
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    // The loop goes on while either side has a node, so a longer chain is reported by the next
    // check before the step could follow a null pointer.
    for (; a || b; a = a->Next, b = b->Next) {
      if (!a || !b)
        return ::testing::AssertionFailure()
               << path(a ? a : b) << ": " << (a ? "a node is missing" : "an extra node");
      const XML_NODE2 *where = a;
      if (!same(a->Name, b->Name))
        return ::testing::AssertionFailure()
               << path(where) << ": name " << show(a->Name) << " vs " << show(b->Name);
      // The expected tree alone decides whether the node counts as a parent; children present only
      // in the actual tree are reported later as extra nodes.
      const bool parent = a->Children != nullptr;
      // An element whose children were all commented out keeps the line
      // breaks and indentation around them.
      const bool emptied = !parent && parents == ParentContent::WhitespaceOnly && a->Content &&
                           b->Content && readString(a->Content).empty() &&
                           whitespaceOnly(b->Content);
      // Leaves are compared exactly in every mode, apart from the emptied case, where an expected
      // empty content may meet line breaks and blanks.
      if (!parent || parents == ParentContent::Exact) {
        if (!emptied && !same(a->Content, b->Content))
          return ::testing::AssertionFailure()
                 << path(where) << ": content " << show(a->Content) << " vs " << show(b->Content);
      } else if (b->Content && (parents == ParentContent::Empty ? !readString(b->Content).empty()
                                                                : !whitespaceOnly(b->Content))) {
        // Here the expected node's own content is ignored, and a null Content in the actual node
        // passes.
        return ::testing::AssertionFailure()
               << path(where) << ": content between children " << show(b->Content);
      }
      // Attributes are paired by position, so the same set in another order counts as different.
      const XML_ATTRIBUTE2 *x = a->Attributes, *y = b->Attributes;
      for (; x && y; x = x->Next, y = y->Next) {
        if (!same(x->Name, y->Name) || !same(x->Value, y->Value))
          return ::testing::AssertionFailure()
                 << path(where) << ": attribute " << show(x->Name) << "=" << show(x->Value)
                 << " vs " << show(y->Name) << "=" << show(y->Value);
      }
      if (x || y)
        return ::testing::AssertionFailure()
               << path(where) << ": " << (x ? "an attribute is missing" : "an extra attribute");
      // One side may be null here; the pair is still pushed so that the chain loop reports the
      // missing or extra child.
      if (a->Children || b->Children) pending.push_back({a->Children, b->Children});
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kxtest
