// The version-1 listing: exact lines, order and indentation.
#include <gtest/gtest.h>

#include <clocale>

#include "KestXMLDrv.h"
#include "trees.hpp"

namespace {

using kxtest::NodePlan;

// Compares the version-1 printers' output with exact text. This helper builds a tree from node
// plans, prints it with debugPrintNode2 while stdout is captured, and releases the tree before
// returning the text, so callers have nothing to free. The null-argument test keeps its own node
// instead, because it also calls the attribute printer and internalDebugPrintNode directly.
std::string listing(const std::vector<NodePlan> &nodes, const wchar_t *prefix = L"") {
  XML_NODE *root = kxtest::buildV1(nodes);
  std::string out = kxtest::captureStdout([&] { debugPrintNode2(root, prefix); });
  internalFreeXMLData(root);
  return out;
}

TEST(DebugPrintNode2, PrintsNameContentAttributesChildrenThenTheNextSibling) {
  struct Case {
    const char *what;
    std::vector<NodePlan> tree;
    const char *expected;
  } cases[] = {
      {"the documented example",
       {{"r", "x", {{"id", "7"}}, {{"a", "1"}, {"b"}}}},
       "Name   : r\nContent: x\nAttributes:\n    Name   : id\n    Value  : 7\nChildren:\n"
       "    Name   : a\n    Content: 1\n    Name   : b\n"},
      {"name only", {{"item"}}, "Name   : item\n"},
      {"empty content prints no line, attributes without children no heading",
       {{"n", "", {{"k", "v"}, {"l", ""}}}},
       "Name   : n\nAttributes:\n    Name   : k\n    Value  : v\n    Name   : l\n    Value  : \n"},
      {"third level at eight spaces, sibling after the whole subtree",
       {{"a", nullptr, {}, {{"b", nullptr, {}, {{"c", "3"}}}}}, {"d"}},
       "Name   : a\nChildren:\n    Name   : b\n    Children:\n        Name   : c\n"
       "        Content: 3\nName   : d\n"},
      {"missing texts show as (null)",
       {{nullptr, nullptr, {{nullptr, nullptr}}}},
       "Name   : (null)\nAttributes:\n    Name   : (null)\n    Value  : (null)\n"},
  };
  // An empty content drops its line but an empty attribute value keeps one, so the two cannot be
  // treated alike.
  for (const Case &c : cases) EXPECT_EQ(listing(c.tree), c.expected) << c.what;
}

TEST(DebugPrintNode2, StartsEveryLineWithThePrefix) {
  EXPECT_EQ(listing({{"a", nullptr, {{"k", "v"}}, {{"b"}}}}, L"> "),
            "> Name   : a\n> Attributes:\n>     Name   : k\n>     Value  : v\n> Children:\n"
            ">     Name   : b\n");
}

TEST(DebugPrintNode2, PrefixCharactersTheLocaleCannotShowBecomeQuestionMarks) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string saved = setlocale(LC_ALL, nullptr);
  setlocale(LC_ALL, "C");
  // U+4E2D has no form in the C locale and turns into one '?', while the '|' after it still
  // prints.
  EXPECT_EQ(listing({{"a"}}, L"\u4e2d|"), "?|Name   : a\n");
  setlocale(LC_ALL, saved.c_str());
}

TEST(DebugPrinters, NullArgumentsPrintNothing) {
  XML_NODE *node = kxtest::buildV1({{"a", nullptr, {{"k", "v"}}}});
  // One capture spans five calls with a null in each, so a single stray character from any of them
  // fails the test.
  const std::string out = kxtest::captureStdout([&] {
    internalDebugPrintNode(nullptr);
    debugPrintNode2(nullptr, L"");
    debugPrintNode2(node, nullptr);
    debugPrintAttributes2(nullptr, L"");
    debugPrintAttributes2(node->Attributes, nullptr);
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(kxtest::captureStdout([&] { debugPrintAttributes2(node->Attributes, L"  "); }),
            "  Name   : k\n  Value  : v\n");
  EXPECT_EQ(kxtest::captureStdout([&] { internalDebugPrintNode(node); }),
            "Name   : a\nAttributes:\n    Name   : k\n    Value  : v\n");
  internalFreeXMLData(node);
}

}  // namespace
