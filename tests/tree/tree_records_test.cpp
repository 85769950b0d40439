// Making and releasing version-2 tree records. Leaks and double releases
// show up in the sanitizer build; the shapes below are the ones a recursive
// or quadratic release would get wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

#include "KestXMLDrv.h"
#include "small_stack.hpp"

namespace {

const KEST_EFI_XML_PROTOCOL2 *const kThis = &gParserInternalXML2;

// The record only borrows the text. The cast drops const because Data is a mutable pointer, so
// pass the result to calls that copy it, not to a release.
XML_STRING narrowName(const char *text) { return {XML_ENC_CHAR8, const_cast<char *>(text)}; }

// A failed create is reported but does not stop the test: the caller then gets the null that node
// starts with.
XML_NODE2 *newNode(const char *name) {
  XML_STRING s = narrowName(name);
  XML_NODE2 *node = nullptr;
  EXPECT_EQ(CreateXMLNode2(kThis, &s, &node), EFI_SUCCESS);
  return node;
}

// Appends by hand after prev, or starts a list when prev is null; calloc leaves Next null, so the
// new attribute is the tail. Name and Value are duplicated because n and v are locals that end
// with this call.
XML_ATTRIBUTE2 *newAttribute(const char *name, const char *value, XML_ATTRIBUTE2 *prev) {
  auto *a = static_cast<XML_ATTRIBUTE2 *>(calloc(1, sizeof(XML_ATTRIBUTE2)));
  XML_STRING n = narrowName(name), v = narrowName(value);
  a->Name = xmlstrdupe(&n);
  a->Value = xmlstrdupe(&v);
  a->Prev = prev;
  if (prev) prev->Next = a;
  return a;
}

TEST(CreateXMLNode2, CopiesTheNameAndSetsNothingElse) {
  // Wide text has zero bytes inside its ASCII characters, so a copy measured as char text would be
  // cut short, and the accented letter shows a copy that narrows.
  const wchar_t text[] = L"na\u00e9me";
  XML_STRING name = {XML_ENC_WCHAR, const_cast<wchar_t *>(text)};
  XML_NODE2 *node = nullptr;
  ASSERT_EQ(CreateXMLNode2(kThis, &name, &node), EFI_SUCCESS);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->Name, nullptr);
  // Both the record and its text must be new, since the caller's are on the stack here and the
  // node's are released with it.
  EXPECT_NE(node->Name, &name);
  EXPECT_NE(node->Name->Data, name.Data);
  EXPECT_EQ(node->Name->Encoding, XML_ENC_WCHAR);
  EXPECT_STREQ(static_cast<wchar_t *>(node->Name->Data), text);
  EXPECT_EQ(node->Content, nullptr);
  EXPECT_EQ(node->Attributes, nullptr);
  EXPECT_EQ(node->Parent, nullptr);
  EXPECT_EQ(node->Children, nullptr);
  EXPECT_EQ(node->Next, nullptr);
  EXPECT_EQ(node->Prev, nullptr);
  EXPECT_EQ(FreeXMLData2(kThis, node), EFI_SUCCESS);
}

TEST(CreateXMLNode2, NameWithoutDataGivesANameRecordWithoutData) {
  XML_STRING name = {XML_ENC_UTF8, nullptr};
  XML_NODE2 *node = nullptr;
  ASSERT_EQ(CreateXMLNode2(kThis, &name, &node), EFI_SUCCESS);
  ASSERT_NE(node->Name, nullptr);
  EXPECT_EQ(node->Name->Encoding, XML_ENC_UTF8);
  EXPECT_EQ(node->Name->Data, nullptr);
  FreeXMLData2(nullptr, node);
}

TEST(CreateXMLNode2, RefusalsLeaveTheOutNodeAlone) {
  KEST_EFI_XML_PROTOCOL2 narrowOnly = gParserInternalXML2;
  // The accepted encodings are read from the record passed as This: the two narrowOnly rows below
  // use tags that the full record accepts elsewhere in these tests.
  narrowOnly.SupportedEncodings = XML_ENC_CHAR8;
  XML_STRING ok = narrowName("n");
  struct Case {
    const KEST_EFI_XML_PROTOCOL2 *self;
    uint32_t tag;
    bool withName, withOut;
    EFI_STATUS expected;
  } cases[] = {
      {nullptr, XML_ENC_CHAR8, true, true, EFI_INVALID_PARAMETER},
      {kThis, XML_ENC_CHAR8, false, true, EFI_INVALID_PARAMETER},
      {kThis, XML_ENC_CHAR8, true, false, EFI_INVALID_PARAMETER},
      {nullptr, 8, true, true, EFI_INVALID_PARAMETER},  // pointers are checked first
      {kThis, 0, true, true, EFI_UNSUPPORTED},
      {kThis, 8, true, true, EFI_UNSUPPORTED},
      // These pass the mask but have no text form.
      {kThis, XML_ENC_UTF16, true, true, EFI_UNSUPPORTED},
      {kThis, 5, true, true, EFI_UNSUPPORTED},
      {kThis, 6, true, true, EFI_UNSUPPORTED},
      {kThis, 7, true, true, EFI_UNSUPPORTED},
      {&narrowOnly, XML_ENC_UTF8, true, true, EFI_UNSUPPORTED},
      {&narrowOnly, XML_ENC_WCHAR, true, true, EFI_UNSUPPORTED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag);
    XML_STRING name = ok;
    name.Encoding = c.tag;
    XML_NODE2 sentinel{};
    // Starting at a real address instead of null also catches a refusal that writes null.
    XML_NODE2 *out = &sentinel;
    EXPECT_EQ(CreateXMLNode2(c.self, c.withName ? &name : nullptr, c.withOut ? &out : nullptr),
              c.expected);
    EXPECT_EQ(out, &sentinel);
  }
  // The narrowed record still creates a CHAR8 node, so its refusals above come from the tag and
  // not from the record.
  XML_NODE2 *node = nullptr;
  ASSERT_EQ(CreateXMLNode2(&narrowOnly, &ok, &node), EFI_SUCCESS);
  FreeXMLData2(nullptr, node);
}

TEST(FreeXMLData2, NullNodeIsRefusedAndThisIsNotNeeded) {
  EXPECT_EQ(FreeXMLData2(kThis, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FreeXMLData2(nullptr, newNode("lone")), EFI_SUCCESS);
}

TEST(FreeXMLData2, ReleasesTheNodeAndTheSiblingsAfterIt) {
  XML_NODE2 *first = newNode("a"), *second = newNode("b"), *third = newNode("c");
  first->Next = second, second->Prev = first;
  second->Next = third, third->Prev = second;
  ASSERT_EQ(FreeXMLData2(kThis, second), EFI_SUCCESS);
  EXPECT_STREQ(static_cast<char *>(first->Name->Data), "a");
  // first survives the release of second but still points at it; without this cut the next release
  // would follow Next into freed memory.
  first->Next = nullptr;
  ASSERT_EQ(FreeXMLData2(kThis, first), EFI_SUCCESS);
}

// A node with everything a node can own, children with their own children,
// attributes and contents, and siblings after it.
TEST(FreeXMLData2, ReleasesEverythingANodeOwns) {
  XML_NODE2 *root = newNode("root");
  XML_STRING text = narrowName("text");
  root->Content = xmlstrdupe(&text);
  root->Attributes = newAttribute("k", "v", nullptr);
  // The result can be dropped: the new attribute is already linked behind root->Attributes.
  newAttribute("k2", "v2", root->Attributes);
  XML_NODE2 *prev = nullptr;
  for (int i = 0; i < 4; ++i) {
    XML_NODE2 *child = newNode("child");
    child->Parent = root;
    child->Prev = prev;
    (prev ? prev->Next : root->Children) = child;
    child->Children = newNode("grandchild");
    child->Children->Parent = child;
    // This grandchild gets neither Parent nor Prev, so the release has to reach it through Next
    // alone.
    child->Children->Next = newNode("grandchild");
    child->Children->Attributes = newAttribute("g", "h", nullptr);
    prev = child;
  }
  root->Next = newNode("sibling");
  root->Next->Children = newNode("nephew");
  EXPECT_EQ(FreeXMLData2(kThis, root), EFI_SUCCESS);
}

// Deep and wide shapes far beyond any stack; a comb mixes both, every node
// having children and later siblings.
TEST(FreeXMLData2, ReleasesAnyShapeWithoutStackDepth) {
  enum Shape { Deep, Wide, Comb };
  const struct {
    Shape shape;
    size_t nodes;
  } cases[] = {{Deep, 1000000}, {Wide, 10000000}, {Comb, 1000000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shape);
    // Bare zeroed nodes, so the release must also take a null Name, Content and Attributes.
    auto *root = static_cast<XML_NODE2 *>(calloc(1, sizeof(XML_NODE2)));
    ASSERT_NE(root, nullptr);
    XML_NODE2 *last = root;
    for (size_t i = 1; i < c.nodes; ++i) {
      auto *n = static_cast<XML_NODE2 *>(calloc(1, sizeof(XML_NODE2)));
      ASSERT_NE(n, nullptr);
      // In a comb odd steps go down and even steps go sideways: node 1 is the root's child, 2
      // follows 1, 3 is the child of 2, 4 follows 3. Only a first child gets a Parent.
      if (c.shape == Deep || (c.shape == Comb && i % 2)) {
        last->Children = n, n->Parent = last;
      } else {
        last->Next = n, n->Prev = last;
      }
      last = n;
    }
    // Starts as a failure, so success can only come from the call inside the lambda. Building is a
    // plain loop; only the release runs under onSmallStack.
    EFI_STATUS status = EFI_ABORTED;
    kxtest::onSmallStack([&] { status = FreeXMLData2(nullptr, root); });
    EXPECT_EQ(status, EFI_SUCCESS);
  }
}

TEST(FreeAttributes2, ReleasesFromTheGivenAttributeOn) {
  freeAttributes2(nullptr);
  XML_ATTRIBUTE2 *first = newAttribute("a", "1", nullptr);
  XML_ATTRIBUTE2 *second = newAttribute("b", "2", first);
  newAttribute("c", "3", second);
  // Takes second and the attribute after it. first stays valid, but its Next must be cleared
  // before it is released in turn.
  freeAttributes2(second);
  EXPECT_STREQ(static_cast<char *>(first->Name->Data), "a");
  first->Next = nullptr;
  freeAttributes2(first);
}

}  // namespace
