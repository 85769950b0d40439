// Whole-tree conversion between the version-1 and version-2 forms: shape,
// texts and back links survive both directions, and every version-2
// string is read by its own tag.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "KestXMLDrv.h"
#include "trees.hpp"

namespace {

using kxtest::NodePlan;

// Sends trees through convertXML1toXML2 and convertXML2toXML1 and compares source and result as
// strings from shapeOf, while linkFaults gives an empty string when the parent and sibling links
// are right. The round trip starts from node plans; the tag tests build version-2 records on the
// stack, so only the converted result needs releasing there. V1Tree and V2Tree own the roots they
// hold and release them on scope exit, also when a failing ASSERT leaves the test early. The last
// tests cover creating a single node and releasing part of a chain.
struct V1Tree {
  XML_NODE *root;
  ~V1Tree() { internalFreeXMLData(root); }
};
// Must hold only a root made by a conversion, never a record on the stack. Null is filtered out
// here, while V1Tree passes it on because internalFreeXMLData accepts it.
struct V2Tree {
  XML_NODE2 *root;
  ~V2Tree() {
    if (root) FreeXMLData2(nullptr, root);
  }
};

// Each parameter is a list of top-level siblings, so a case may have more than one root node.
class RoundTrip : public ::testing::TestWithParam<std::vector<NodePlan>> {};

TEST_P(RoundTrip, KeepsEveryTextAndTheShapeAndSetsTheBackLinks) {
  V1Tree original{kxtest::buildV1(GetParam())};
  // Taken before any conversion runs, so both later comparisons are against the source as it was
  // built.
  const std::string expected = kxtest::shapeOf(original.root);

  V2Tree wide{convertXML1toXML2(original.root, nullptr)};
  ASSERT_NE(wide.root, nullptr);
  EXPECT_EQ(kxtest::shapeOf(wide.root), expected);
  EXPECT_EQ(kxtest::linkFaults(wide.root), "");
  // Follows first children only, so names of later siblings are not checked here. A nameless node
  // is stepped through without ending the walk.
  for (XML_NODE2 *n = wide.root; n; n = n->Children)
    if (n->Name) {
      EXPECT_EQ(n->Name->Encoding, XML_ENC_CHAR8);
    }

  // All three trees are alive together and each is released by its own owner, so a conversion has
  // to copy texts: a shared one would be released twice.
  V1Tree back{convertXML2toXML1(wide.root)};
  ASSERT_NE(back.root, nullptr);
  EXPECT_EQ(kxtest::shapeOf(back.root), expected);
  EXPECT_EQ(kxtest::linkFaults(back.root), "");
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RoundTrip,
    ::testing::Values(std::vector<NodePlan>{{"item"}},
                      std::vector<NodePlan>{{"r",
                                             "x",
                                             {{"id", "7"}, {"k", "v"}, {"k", "w"}},
                                             {{"a", "1"}, {"b", nullptr, {}, {{"c", "deep"}}}}}},
                      // Empty texts stay empty, a nameless node keeps its place.
                      std::vector<NodePlan>{{"", "", {{"", ""}}, {{nullptr, "t"}, {"z"}}}},
                      // Later siblings at the top come along.
                      std::vector<NodePlan>{{"a"}, {"b", "2"}, {"c", nullptr, {{"q", "\"'<>&"}}}}));

TEST(ConvertXML1toXML2, TopLevelNodesShareTheGivenParent) {
  V1Tree chain{kxtest::buildV1({{"a", nullptr, {}, {{"c"}}}, {"b"}})};
  // Lives on the stack and is not part of the copy, so releasing copy.root must not reach it.
  XML_NODE2 outer{};
  V2Tree copy{convertXML1toXML2(chain.root, &outer)};
  ASSERT_NE(copy.root, nullptr);
  EXPECT_EQ(kxtest::linkFaults(copy.root, &outer), "");
  EXPECT_EQ(outer.Children, nullptr) << "the given parent is only pointed at";
}

TEST(Conversions, NullGivesNull) {
  EXPECT_EQ(convertXML1toXML2(nullptr, nullptr), nullptr);
  EXPECT_EQ(convertXML2toXML1(nullptr), nullptr);
}

// One version-2 string of each kind, used as name, content, attribute
// name and value at once; each must arrive as the same 8-bit text.
struct TaggedCase {
  const char *what;
  XML_STRING string;
  const char *expected;
};

const wchar_t kWide[] = L"A\u0100B\u00e9";
// Tries both sides of the limit: 0xFF is kept as a byte, 0x100 is the first value to become '?',
// and 0xFE after it shows that narrowing carries on.
const wchar_t kWideEdge[] = L"\u00ff\u0100\u00fe";
char kLatin[] = "caf\xe9";
char kUtf8[] = "caf\xc3\xa9";
wchar_t kEmptyWide[] = L"";

TEST(ConvertXML2toXML1, ReadsEachStringByItsOwnTag) {
  // The UTF-16 case carries real data, so its empty result comes from the tag alone and not from a
  // missing pointer.
  const TaggedCase cases[] = {
      {"8-bit bytes as they are", {XML_ENC_CHAR8, kLatin}, "caf\xe9"},
      {"UTF-8 bytes as they are", {XML_ENC_UTF8, kUtf8}, "caf\xc3\xa9"},
      {"wide narrowed, '?' above 0xFF", {XML_ENC_WCHAR, const_cast<wchar_t *>(kWide)}, "A?B\xe9"},
      {"wide narrowed at 0xFF", {XML_ENC_WCHAR, const_cast<wchar_t *>(kWideEdge)}, "\xff?\xfe"},
      {"wide empty", {XML_ENC_WCHAR, kEmptyWide}, ""},
      {"no data is the empty text", {XML_ENC_UTF8, nullptr}, ""},
      {"a tag without text form is empty", {XML_ENC_UTF16, kLatin}, ""},
  };
  for (const TaggedCase &c : cases) {
    // A local copy, because the records need a non-const pointer and the cases are const.
    XML_STRING s = c.string;
    XML_ATTRIBUTE2 attribute{&s, &s, nullptr, nullptr};
    XML_NODE2 node{&s, &s, &attribute, nullptr, nullptr, nullptr, nullptr};
    V1Tree out{convertXML2toXML1(&node)};
    ASSERT_NE(out.root, nullptr) << c.what;
    ASSERT_NE(out.root->Name, nullptr) << c.what;
    EXPECT_STREQ(out.root->Name, c.expected) << c.what;
    EXPECT_STREQ(out.root->Content, c.expected) << c.what;
    EXPECT_STREQ(out.root->Attributes->Name, c.expected) << c.what;
    EXPECT_STREQ(out.root->Attributes->Value, c.expected) << c.what;
  }
}

TEST(ConvertXML2toXML1, MissingRecordsStayMissingAndTheChainGoesOn) {
  char b[] = "b";
  XML_STRING nameB{XML_ENC_CHAR8, b};
  XML_ATTRIBUTE2 bare{nullptr, nullptr, nullptr, nullptr};
  XML_NODE2 second{&nameB, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  XML_NODE2 first{nullptr, nullptr, &bare, nullptr, nullptr, &second, nullptr};
  second.Prev = &first;
  V1Tree out{convertXML2toXML1(&first)};
  ASSERT_NE(out.root, nullptr);
  // '~' stands for a missing text. A null record stays null, unlike a record whose Data is null,
  // which becomes an empty text.
  EXPECT_EQ(kxtest::shapeOf(out.root), "~[~=~] \"b\"");
  EXPECT_EQ(kxtest::linkFaults(out.root), "");
}

TEST(InternalCreateXMLNode, CopiesTheNameAndSetsNothingElse) {
  EXPECT_EQ(internalCreateXMLNode(nullptr), nullptr);
  const char name[] = "item";
  V1Tree made{internalCreateXMLNode(name)};
  ASSERT_NE(made.root, nullptr);
  EXPECT_STREQ(made.root->Name, "item");
  // The node needs its own copy, since V1Tree releases the name and this array is on the stack.
  EXPECT_NE(made.root->Name, name);
  // Borrows the name pointer so that the byte comparison can differ only in the other fields,
  // which must all be null.
  const XML_NODE blank{made.root->Name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(memcmp(made.root, &blank, sizeof blank), 0);
}

TEST(InternalFreeXMLData, ReleasesFromTheGivenSiblingOnwardOnly) {
  XML_NODE *root =
      kxtest::buildV1({{"a", nullptr, {{"k", "v"}}, {{"x"}}}, {"b", nullptr, {}, {{"y"}}}, {"c"}});
  XML_NODE *second = root->Next;
  // Cuts the chain before b; otherwise releasing root later would run on into nodes already
  // released.
  root->Next = nullptr;
  internalFreeXMLData(
      second);  // b with y, and c; the sanitizer build sees any leak or double release
  internalFreeXMLData(root);
  internalFreeXMLData(nullptr);
  internalFreeAttributes(nullptr);
}

}  // namespace
