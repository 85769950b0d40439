// The legacy 8-bit writer: exact text forms, the cases it refuses, its
// exported buffer rule, and trees too deep or long for a recursive writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KestXMLDrv.h"
#include "paths.hpp"
#include "small_stack.hpp"
#include "trees.hpp"

namespace {

using kxtest::NodePlan;

const std::string kDeclaration = "<?xml version=\"1.0\"?>";

// The whole document for the tree, or "NULL".
std::string document(const std::vector<NodePlan> &nodes) {
  XML_NODE *tree = kxtest::buildV1(nodes);
  char *text = internalNodeToXML(tree);
  internalFreeXMLData(tree);
  std::string out = text ? text : "NULL";
  free(text);
  return out;
}

TEST(InternalNodeToXML, WritesEachElementInItsCompactForm) {
  const std::string longText(10000, 'x');
  struct Case {
    const char *what;
    std::vector<NodePlan> tree;
    std::string expected;
  } cases[] = {
      {"empty element", {{"a"}}, "<a/>"},
      {"content and attribute", {{"a", "x", {{"k", "v"}}}}, "<a k=\"v\">x</a>"},
      {"empty content is still content", {{"a", ""}}, "<a></a>"},
      {"children replace the content", {{"a", "lost", {}, {{"b"}}}}, "<a><b/></a>"},
      {"children one after another",
       {{"r", nullptr, {}, {{"b", "1"}, {"c", "2"}}}},
       "<r><b>1</b><c>2</c></r>"},
      {"later siblings follow", {{"a"}, {"b", "t"}}, "<a/><b>t</b>"},
      // Contents hold the comments the legacy parser keeps: no CDATA here.
      {"nothing escaped", {{"a", "<&>\"'", {{"k", "a<b>&"}}}}, "<a k=\"a<b>&\"><&>\"'</a>"},
      {"a kept comment stays markup", {{"a", "x<!-- c -->y]]>"}}, "<a>x<!-- c -->y]]></a>"},
      {"a value with only double quotes goes in single ones",
       {{"a", nullptr, {{"k", "say \"hi\""}}}},
       "<a k='say \"hi\"'/>"},
      {"a value with both quotes stays in double ones",
       {{"a", nullptr, {{"k", "\"'"}}}},
       "<a k=\"\"'\"/>"},
      {"a missing value is empty, an empty name is allowed",
       {{"a", nullptr, {{"k", nullptr}, {"", "v"}}}},
       "<a k=\"\" =\"v\"/>"},
      {"long content comes out whole", {{"a", longText.c_str()}}, "<a>" + longText + "</a>"},
  };
  for (const Case &c : cases) EXPECT_EQ(document(c.tree), kDeclaration + c.expected) << c.what;
  char *bare = internalNodeToXML(nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare, kDeclaration);
  free(bare);
}

TEST(InternalNodeToXML, RefusesNodesAndAttributesWithoutAName) {
  const std::vector<NodePlan> cases[] = {
      {{nullptr, "x"}},
      {{"", "x"}},
      {{"r", nullptr, {}, {{"b"}, {nullptr}}}},
      {{"a"}, {""}},
      {{"a", nullptr, {{"k", "v"}, {nullptr, "v"}}}},
  };
  for (const auto &tree : cases) {
    XML_NODE *built = kxtest::buildV1(tree);
    EXPECT_EQ(document(tree), "NULL") << kxtest::shapeOf(built);
    internalFreeXMLData(built);
  }
}

TEST(NodeToXML2, WritesWithoutDeclarationAndIgnoresTheIndentation) {
  EXPECT_EQ(nodeToXML2(nullptr, ""), nullptr);
  XML_NODE *tree = kxtest::buildV1({{"r", nullptr, {}, {{"b", "1"}}}, {"s"}});
  char *text = nodeToXML2(tree, "    ");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "<r><b>1</b></r><s/>");
  free(text);
  internalFreeXMLData(tree);
}

TEST(CatAttrib, AppendsWithinTheRoomGiven) {
  XML_NODE *tree = kxtest::buildV1({{"a", nullptr, {{"k", "v"}, {"q", "\"x\""}}}});
  struct Case {
    uint64_t size;
    const char *expected;
  } cases[] = {
      {64, "<a k=\"v\" q='\"x\"'"},
      {6, "<a k=\"v"},  // five bytes and the terminator
      {1, "<a"},
      {0, "<a"},
  };
  for (const Case &c : cases) {
    char buffer[64] = "<a";
    memset(buffer + 3, '#', sizeof buffer - 3);
    catAttrib(tree->Attributes, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
    EXPECT_EQ(buffer[strlen(c.expected) + 1], '#')
        << "written past the terminator, size " << c.size;
  }
  char buffer[8] = "<a";
  catAttrib(nullptr, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "<a");
  catAttrib(tree->Attributes, nullptr, 8);
  internalFreeXMLData(tree);
}

TEST(Checkforoverflow, KeepsTheBufferWhileRoomIsLeftAndRenewsItOtherwise) {
  struct Case {
    uint64_t count;
    bool renewed;
  } cases[] = {{1, false}, {4095, false}, {0, true}, {4096, true}, {UINT64_MAX - 2, true}};
  for (const Case &c : cases) {
    char *buffer = static_cast<char *>(calloc(4096, 1));
    strcpy(buffer, "<abc");
    uint64_t count = c.count;
    char *result = checkforoverflow(&count, buffer);
    ASSERT_NE(result, nullptr) << c.count;
    EXPECT_STREQ(result, "<abc");
    if (c.renewed) {
      // The new block is made before the old one is released, so they differ;
      // the old one is too short for the reads below.
      ASSERT_NE(result, buffer) << c.count;
      EXPECT_EQ(count, 4096u) << c.count;
      // Room for the text and 4096 more bytes, all zero after the text.
      for (size_t i = 4; i < 4 + 4096; ++i) ASSERT_EQ(result[i], 0) << c.count;
    } else {
      EXPECT_EQ(result, buffer) << c.count;
      EXPECT_EQ(count, c.count);
    }
    free(result);
  }
  uint64_t count = 0;
  EXPECT_EQ(checkforoverflow(&count, nullptr), nullptr);
  // A NULL count releases the buffer (the sanitizer build sees a leak).
  EXPECT_EQ(checkforoverflow(nullptr, static_cast<char *>(malloc(16))), nullptr);
}

// Deep and long trees on a thread with a small stack: a writer whose
// stack use follows the tree's shape crashes here.
TEST(InternalNodeToXML, DeepAndLongTreesAreWrittenFlat) {
  const size_t depth = 1000000, siblings = kxtest::sanitized() ? 1000000 : 10000000;
  auto body = [=] {
    XML_NODE *deep = nullptr;
    for (size_t i = 0; i < depth; ++i) {
      XML_NODE *n = internalCreateXMLNode("d");
      n->Children = deep;
      deep = n;
    }
    char *text = internalNodeToXML(deep);
    internalFreeXMLData(deep);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), kDeclaration.size() + (depth - 1) * 7 + 4);
    EXPECT_EQ(strncmp(text + kDeclaration.size(), "<d><d>", 6), 0);
    free(text);

    XML_NODE *flat = nullptr;
    for (size_t i = 0; i < siblings; ++i) {
      XML_NODE *n = internalCreateXMLNode("s");
      n->Next = flat;
      flat = n;
    }
    text = internalNodeToXML(flat);
    internalFreeXMLData(flat);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), kDeclaration.size() + siblings * 4);
    free(text);
  };
  kxtest::onSmallStack(body);
}

}  // namespace
