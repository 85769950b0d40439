// Deep and long version-2 trees through the writer, the copier and the
// printer, each on a thread with a small stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KestXMLDrv.h"
#include "paths.hpp"
#include "small_stack.hpp"

namespace {

constexpr size_t kDepth = 1000000;
const size_t kSiblings = kxtest::sanitized() ? 1000000 : 10000000;
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

XML_STRING *name8(const char *text) {
  auto *s = static_cast<XML_STRING *>(calloc(1, sizeof(XML_STRING)));
  s->Encoding = XML_ENC_CHAR8;
  s->Data = strdup(text);
  return s;
}

// A node named text under parent (linking it is the caller's).
XML_NODE2 *newNode(const char *text, XML_NODE2 *parent) {
  auto *node = static_cast<XML_NODE2 *>(calloc(1, sizeof(XML_NODE2)));
  node->Name = name8(text);
  node->Parent = parent;
  return node;
}

// count nodes, each the first child of the one before, with back links;
// every tenth has an attribute and a content.
XML_NODE2 *deepChain(size_t count) {
  XML_NODE2 *root = newNode("d", nullptr), *last = root;
  for (size_t i = 1; i < count; ++i) {
    XML_NODE2 *child = newNode("d", last);
    if (i % 10 == 0) {
      child->Content = name8("t");
      child->Attributes = static_cast<XML_ATTRIBUTE2 *>(calloc(1, sizeof(XML_ATTRIBUTE2)));
      child->Attributes->Name = name8("k");
      child->Attributes->Value = name8("v");
    }
    last->Children = child;
    last = child;
  }
  return root;
}

XML_NODE2 *longChain(size_t count) {
  XML_NODE2 *root = newNode("r", nullptr), *last = nullptr;
  for (size_t i = 0; i < count; ++i) {
    XML_NODE2 *child = newNode("a", root);
    child->Prev = last;
    (last ? last->Next : root->Children) = child;
    last = child;
  }
  return root;
}

size_t length(const XML_STRING *s) {
  return s->Encoding == XML_ENC_WCHAR ? wcslen(static_cast<const wchar_t *>(s->Data))
                                      : strlen(static_cast<const char *>(s->Data));
}

// Writes in both layouts and returns the compact length.
size_t writeBoth(XML_NODE2 *tree, uint32_t tag, size_t *indentedLength) {
  XML_STRING *compact = nullptr, *indented = nullptr;
  EXPECT_EQ(NodeToXMLv2(v2, tree, tag, &compact), EFI_SUCCESS);
  EXPECT_EQ(NodeToXMLv2wIndents_Comments(v2, tree, tag, &indented), EFI_SUCCESS);
  if (!compact || !indented) return 0;
  const size_t n = length(compact);
  *indentedLength = length(indented);
  xmlstringfree(compact);
  xmlstringfree(indented);
  return n;
}

XML_NODE2 *copyOf(XML_NODE2 *tree, uint32_t tag) {
  XML_NODE2 *copy = nullptr;
  EXPECT_EQ(ConvertEncodingXML2(v2, tree, tag, &copy), EFI_SUCCESS);
  return copy;
}

TEST(Shapes, DeepTreeIsWrittenCopiedAndPrinted) {
  kxtest::onSmallStack([] {
    XML_NODE2 *deep = deepChain(kDepth);
    XML_NODE2 *copy = copyOf(deep, XML_ENC_WCHAR);
    ASSERT_NE(copy, nullptr);
    size_t depth = 0;
    for (const XML_NODE2 *n = copy, *parent = nullptr; n; parent = n, n = n->Children, ++depth)
      ASSERT_EQ(n->Parent, parent);
    EXPECT_EQ(depth, kDepth);
    // "<d>" and "</d>" per node but "<d/>" at the bottom, " k=\"v\"" on every tenth
    // below the root; no content stands beside children.
    XML_STRING *text = nullptr;
    ASSERT_EQ(NodeToXMLv2(v2, copy, XML_ENC_UTF8, &text), EFI_SUCCESS);
    EXPECT_EQ(length(text), 38 + 7 * kDepth - 3 + (kDepth / 10 - 1) * 6);
    xmlstringfree(text);
    FreeXMLData2(nullptr, copy);
    FreeXMLData2(nullptr, deep);

    // Indented text and listings repeat the indentation on every line, so
    // their size grows with the square of the depth; 5000 levels are still
    // far beyond what a recursive walk could take on this stack.
    XML_NODE2 *shallower = deepChain(5000);
    size_t indented = 0;
    EXPECT_GT(writeBoth(shallower, XML_ENC_CHAR8, &indented), 0u);
    EXPECT_GT(indented, 4u * 5000 * 4999);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    internalDebugPrintNode2(shallower);
    fclose(stdout);
    stdout = saved;
    FreeXMLData2(nullptr, shallower);
  });
}

TEST(Shapes, LongSiblingChainIsWrittenCopiedAndPrinted) {
  kxtest::onSmallStack([] {
    XML_NODE2 *flat = longChain(kSiblings);
    size_t indented = 0;
    // "<r>", "<a/>" per child, "</r>"; indented: four spaces and a line feed more per child.
    EXPECT_EQ(writeBoth(flat, XML_ENC_CHAR8, &indented), 21 + 7 + 4 * kSiblings);
    EXPECT_EQ(indented, 21 + 9 + 9 * kSiblings);
    XML_NODE2 *copy = copyOf(flat, XML_ENC_UTF8);
    ASSERT_NE(copy, nullptr);
    size_t count = 0;
    for (const XML_NODE2 *c = copy->Children, *prev = nullptr; c; prev = c, c = c->Next, ++count)
      ASSERT_TRUE(c->Prev == prev && c->Parent == copy);
    EXPECT_EQ(count, kSiblings);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    internalDebugPrintNode2(copy);
    fclose(stdout);
    stdout = saved;
    FreeXMLData2(nullptr, copy);
    FreeXMLData2(nullptr, flat);
  });
}

}  // namespace
