// Deep and long trees through every walk of the version-1 side, each on a
// thread with a small stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KestXMLDrv.h"
#include "paths.hpp"
#include "small_stack.hpp"

namespace {

constexpr size_t kDepth = 1000000;
const size_t kSiblings = kxtest::sanitized() ? 1000000 : 10000000;

XML_NODE *newNode(const char *name) {
  auto *node = static_cast<XML_NODE *>(calloc(1, sizeof(XML_NODE)));
  node->Name = name ? strdup(name) : nullptr;
  return node;
}

// count nodes, each the first child of the one before; every tenth has an
// attribute and a content.
XML_NODE *deepChain(size_t count) {
  XML_NODE *root = newNode("d"), *last = root;
  for (size_t i = 1; i < count; ++i) {
    XML_NODE *child = newNode("d");
    if (i % 10 == 0) {
      child->Content = strdup("t");
      child->Attributes = static_cast<XML_ATTRIBUTE *>(calloc(1, sizeof(XML_ATTRIBUTE)));
      child->Attributes->Name = strdup("k");
      child->Attributes->Value = strdup("v");
    }
    last->Children = child;
    last = child;
  }
  return root;
}

// A root with count nameless children: the tree stays small in memory.
XML_NODE *longChain(size_t count) {
  XML_NODE *root = newNode("r"), *last = nullptr;
  for (size_t i = 0; i < count; ++i) {
    XML_NODE *child = newNode(nullptr);
    (last ? last->Next : root->Children) = child;
    last = child;
  }
  return root;
}

template <class Node>
size_t depthOf(const Node *node) {
  size_t depth = 0;
  for (const Node *parent = nullptr; node; parent = node, node = node->Children, ++depth)
    if (node->Parent != parent) return 0;
  return depth;
}

template <class Node>
size_t lengthOf(const Node *first) {
  size_t length = 0;
  for (const Node *prev = nullptr; first; prev = first, first = first->Next, ++length)
    if (first->Prev != prev) return 0;
  return length;
}

TEST(Shapes, DeepTreeConvertsBothWaysAndIsReleased) {
  kxtest::onSmallStack([] {
    XML_NODE *original = deepChain(kDepth);
    XML_NODE2 *wide = convertXML1toXML2(original, nullptr);
    internalFreeXMLData(original);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(depthOf(wide), kDepth);
    XML_NODE *back = convertXML2toXML1(wide);
    FreeXMLData2(nullptr, wide);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(depthOf(back), kDepth);
    internalFreeXMLData(back);
  });
}

TEST(Shapes, LongSiblingChainConvertsBothWaysAndIsReleased) {
  kxtest::onSmallStack([] {
    XML_NODE *original = longChain(kSiblings);
    XML_NODE2 *wide = convertXML1toXML2(original, nullptr);
    internalFreeXMLData(original);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(lengthOf(wide->Children), kSiblings);
    XML_NODE *back = convertXML2toXML1(wide);
    FreeXMLData2(nullptr, wide);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(lengthOf(back->Children), kSiblings);
    internalFreeXMLData(back);
  });
}

// A listing repeats the indentation on every line, so its size grows with
// the square of the depth; a depth of 10000 is still far beyond what the
// small stack would allow a recursive printer.
TEST(Shapes, DeepAndLongTreesPrint) {
  FILE *saved = stdout;
  stdout = fopen("/dev/null", "w");
  ASSERT_NE(stdout, nullptr);
  kxtest::onSmallStack([] {
    XML_NODE *deep = deepChain(10000);
    internalDebugPrintNode(deep);
    internalFreeXMLData(deep);
    XML_NODE *flat = longChain(kSiblings / 10);
    internalDebugPrintNode(flat);
    internalFreeXMLData(flat);
  });
  fclose(stdout);
  stdout = saved;
}

// A document nested a million deep, and one with ten million siblings,
// parse and write back through the record and through the legacy engine,
// on a small stack.
TEST(Shapes, DeepAndLongDocumentsRoundTrip) {
  kxtest::onSmallStack([] {
    const std::string declaration = "<?xml version=\"1.0\"?>";
    std::string deep = declaration, flat = declaration + "<r>";
    for (size_t i = 0; i < kDepth; ++i) deep += "<d>";
    deep += "x";
    for (size_t i = 0; i < kDepth; ++i) deep += "</d>";
    for (size_t i = 0; i < kSiblings; ++i) flat += "<s/>";
    flat += "</r>";
    for (const std::string *text : {&deep, &flat}) {
      XML_NODE *root = nullptr;
      ASSERT_EQ(gParserInternalXML.ParseDoc(&gParserInternalXML, text->c_str(), &root),
                EFI_SUCCESS);
      char *written = nullptr;
      ASSERT_EQ(gParserInternalXML.NodeToXML(&gParserInternalXML, root, &written), EFI_SUCCESS);
      internalFreeXMLData(root);
      EXPECT_EQ(written, *text);
      free(written);
      // The legacy parser ends each inner d at the first end tag, so only
      // the flat document comes back as it was.
      XML_NODE *legacy = internalParseDoc(text->c_str());
      ASSERT_NE(legacy, nullptr);
      written = internalNodeToXML(legacy);
      internalFreeXMLData(legacy);
      ASSERT_NE(written, nullptr);
      if (text == &flat) {
        EXPECT_EQ(written, *text);
      }
      free(written);
    }
  });
}

}  // namespace
