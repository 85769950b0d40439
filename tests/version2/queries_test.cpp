// Searching by name and marking nodes as comments.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "tree_build.hpp"

namespace {

using kxtest::String;
using kxtest::Tree;

// Exercises attribute search, the two node searches and the comment markers of the version-2
// protocol, partly through the record and partly by calling the functions directly. Names are
// compared as characters, so trees and queries are built with different tags and must still match.
// Searches return pointers into the tree, which stays owned by Tree, while String owns each query.
// The marking test then uses the attribute search to find a marker it has just added.
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

TEST(Queries, AttributesAreFoundByCharactersInAnyPairOfEncodings) {
  for (uint32_t treeTag : kxtest::kTextTags) {
    for (uint32_t queryTag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << "tree " << treeTag << ", query " << queryTag);
      // The name x occurs twice, with values 1 and 3, so expecting 1 shows that the first match
      // wins. With xy present, the failing query y shows that whole names are compared, and X that
      // case matters.
      Tree tree = kxtest::build(
          {U"n", {}, {{U"x", U"1"}, {U"\u00e9", U"2"}, {U"x", U"3"}, {U"xy", U"4"}}}, treeTag);
      struct Case {
        std::u32string query;
        const char *value;  // NULL: not found
      };
      for (const Case &c : {Case{U"x", "1"}, Case{U"\u00e9", "2"}, Case{U"xy", "4"},
                            Case{U"X", nullptr}, Case{U"y", nullptr}, Case{U"", nullptr}}) {
        String query(kxtest::makeString(queryTag, c.query));
        if (!query->Data) continue;  // an empty UTF-8 query has no data: refused below
        // Reset for every query, so the null check after a failed search proves that nothing was
        // written.
        XML_ATTRIBUTE2 *found = nullptr;
        const EFI_STATUS status = v2->GetAttributeByName2(v2, tree.get(), query.get(), &found);
        if (c.value) {
          ASSERT_EQ(status, EFI_SUCCESS);
          EXPECT_EQ(kxtest::bytesOf(found->Value), c.value);
        } else {
          EXPECT_EQ(status, EFI_NOT_FOUND);
          EXPECT_EQ(found, nullptr);
        }
      }
    }
  }
}

TEST(Queries, NamelessAttributesArePassedOverAndArgumentsChecked) {
  Tree tree = kxtest::build({U"n", {}, {{U"a", U"1"}, {U"b", U"2"}}}, XML_ENC_WCHAR);
  // Takes the name off the first attribute and clears the field, so that the tree does not release
  // the string again. The search then has to step over a null Name to reach b.
  xmlstringfree(std::exchange(tree->Attributes->Name, nullptr));
  String b(kxtest::makeString(XML_ENC_CHAR8, U"b"));
  XML_ATTRIBUTE2 *found = nullptr;
  ASSERT_EQ(GetAttributeByName2(v2, tree.get(), b.get(), &found), EFI_SUCCESS);
  EXPECT_EQ(found, tree->Attributes->Next);

  Tree bare = kxtest::build({U"n"}, XML_ENC_CHAR8);
  EXPECT_EQ(GetAttributeByName2(v2, bare.get(), b.get(), &found), EFI_NOT_FOUND);
  // tag8 is a shallow copy that shares its Data with b, so it must not be released. The two differ
  // in outcome: a query without data is an invalid argument, while one with data but a tag that
  // has no text form is simply not found.
  XML_STRING noData{XML_ENC_CHAR8, nullptr}, tag8 = *b;
  tag8.Encoding = 8;
  EXPECT_EQ(GetAttributeByName2(v2, tree.get(), &tag8, &found), EFI_NOT_FOUND);
  XML_NODE2 *node = nullptr;
  // Both searches share one signature and one set of argument checks, so a loop covers them.
  for (auto search : {v2->GetNodeByNameDepthFirstXML2, v2->GetNodeByNameBreadthFirstXML2}) {
    EXPECT_EQ(search(nullptr, tree.get(), b.get(), &node), EFI_INVALID_PARAMETER);
    EXPECT_EQ(search(v2, nullptr, b.get(), &node), EFI_INVALID_PARAMETER);
    EXPECT_EQ(search(v2, tree.get(), nullptr, &node), EFI_INVALID_PARAMETER);
    EXPECT_EQ(search(v2, tree.get(), &noData, &node), EFI_INVALID_PARAMETER);
    EXPECT_EQ(search(v2, tree.get(), b.get(), nullptr), EFI_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetAttributeByName2(nullptr, tree.get(), b.get(), &found), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetAttributeByName2(v2, nullptr, b.get(), &found), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetAttributeByName2(v2, tree.get(), &noData, &found), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetAttributeByName2(v2, tree.get(), b.get(), nullptr), EFI_INVALID_PARAMETER);
}

TEST(Queries, NodesAreFoundAlongTheChainOfFirstChildrenOnly) {
  // r has the children a (with a child c) and b.
  for (uint32_t tag : kxtest::kTextTags) {
    Tree tree = kxtest::build({U"r", {}, {}, {{U"a", {}, {}, {{U"c"}}}, {U"b"}}}, tag);
    XML_NODE2 *a = tree->Children, *c = a->Children;
    struct Case {
      std::u32string name;
      XML_NODE2 *expected;
    };
    // From r the walk goes to a and then c. b is only a sibling of a, so neither search finds it,
    // not even the one named breadth first. R fails because case counts.
    for (const Case &k : {Case{U"r", tree.get()}, Case{U"a", a}, Case{U"c", c}, Case{U"b", nullptr},
                          Case{U"R", nullptr}}) {
      String query(kxtest::makeString(XML_ENC_WCHAR, k.name));
      for (auto search : {v2->GetNodeByNameDepthFirstXML2, v2->GetNodeByNameBreadthFirstXML2}) {
        XML_NODE2 *found = nullptr;
        EXPECT_EQ(search(v2, tree.get(), query.get(), &found),
                  k.expected ? EFI_SUCCESS : EFI_NOT_FOUND);
        EXPECT_EQ(found, k.expected);
      }
    }
    // A query of a tag without text finds nothing, even the node itself.
    String r(kxtest::makeString(XML_ENC_CHAR8, U"r"));
    r->Encoding = 8;
    XML_NODE2 *found = nullptr;
    EXPECT_EQ(GetNodeByNameDepthFirstXML2(v2, tree.get(), r.get(), &found), EFI_NOT_FOUND);
    // A nameless node on the chain is passed over.
    xmlstringfree(std::exchange(a->Name, nullptr));
    String cq(kxtest::makeString(XML_ENC_UTF8, U"c"));
    EXPECT_EQ(GetNodeByNameDepthFirstXML2(v2, tree.get(), cq.get(), &found), EFI_SUCCESS);
    EXPECT_EQ(found, c);
  }
}

TEST(Marking, MarkersGoAtTheHeadAs8BitAttributes) {
  Tree tree = kxtest::build({U"n", {}, {{U"x", U"1"}, {U"y", U"2"}}}, XML_ENC_WCHAR);
  XML_ATTRIBUTE2 *x = tree->Attributes;
  // Each marker goes in at the head, so after both calls the list reads abc, the empty marker, x,
  // y.
  ASSERT_EQ(v2->MarkNodeCommented2(v2, tree.get()), EFI_SUCCESS);
  ASSERT_EQ(v2->MarkNodeCommentedWithText2(v2, tree.get(), "abc"), EFI_SUCCESS);
  XML_ATTRIBUTE2 *first = tree->Attributes, *second = first->Next;
  for (XML_ATTRIBUTE2 *m : {first, second}) {
    EXPECT_EQ(m->Name->Encoding, XML_ENC_CHAR8);
    EXPECT_EQ(kxtest::bytesOf(m->Name), "CMTNODE");
    EXPECT_EQ(m->Value->Encoding, XML_ENC_CHAR8);
    // Even the marker without text has a data pointer, which here leads to an empty string.
    ASSERT_NE(m->Value->Data, nullptr);
    // Holds for the second marker too, although the first now stands before it: putting in a new
    // head does not update the old one. Attributes marked this way can be walked only through
    // Next.
    EXPECT_EQ(m->Prev, nullptr);
  }
  EXPECT_EQ(kxtest::bytesOf(first->Value), "abc");
  EXPECT_EQ(kxtest::bytesOf(second->Value), "");
  EXPECT_EQ(second->Next, x);
  EXPECT_EQ(x->Prev, nullptr) << "the old head keeps its Prev";
  // An 8-bit query finds the marker on a wchar_t tree.
  String query(kxtest::makeString(XML_ENC_CHAR8, U"CMTNODE"));
  XML_ATTRIBUTE2 *found = nullptr;
  ASSERT_EQ(GetAttributeByName2(v2, tree.get(), query.get(), &found), EFI_SUCCESS);
  // Both markers have the same name, so the search gives the newest one.
  EXPECT_EQ(found, first);

  EXPECT_EQ(MarkNodeCommented2(nullptr, tree.get()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MarkNodeCommented2(v2, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MarkNodeCommentedWithText2(v2, tree.get(), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MarkNodeCommentedWithText2(nullptr, tree.get(), "t"), EFI_INVALID_PARAMETER);
  // The head is still the same marker, so the refused calls have added nothing.
  EXPECT_EQ(tree->Attributes, first);
}

}  // namespace
