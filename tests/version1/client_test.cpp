// The version-1 record as a client meets it: found by GUID in the
// protocol database and called only through its slots.
#include <gtest/gtest.h>

#include <functional>

#include "KestXMLDrv.h"
#include "trees.hpp"
#include "uefilinux.h"

namespace {

using kxtest::NodePlan;

// The protocol record is looked up once for the whole suite and shared by the tests, while tree
// belongs to one test and is released after it.
class Client : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before the lookup, which expects to find the record in the database. A failed
    // assertion here leaves xml null.
    ASSERT_EQ(kestXmlLinuxInit(), EFI_SUCCESS);
    const EFI_GUID guid = KEST_EFI_XML_PROTOCOL_GUID;
    void *record = nullptr;
    ASSERT_EQ(locateProtocolInDB(&guid, &record), 0);
    xml = static_cast<const KEST_EFI_XML_PROTOCOL *>(record);
  }
  static inline const KEST_EFI_XML_PROTOCOL *xml = nullptr;

  // Also runs after a test that builds no tree, so the release has to take null. A test that
  // releases tree itself must set it back to null, or it is released twice.
  void TearDown() override { internalFreeXMLData(tree); }
  XML_NODE *tree = nullptr;
};

// Out variables start at this value; an operation that must not write
// them leaves it there.
XML_NODE untouchedNode;
XML_ATTRIBUTE untouchedAttribute;
// Writable only so that a char pointer can hold its address; the tests compare that address and
// not the characters.
char untouchedText[] = "untouched";

using Write = KEST_XML_NODE_TO_XML;

// The text written by one of the record's writers, released as a client
// releases it; "error <status>" when the writer fails.
std::string written(const KEST_EFI_XML_PROTOCOL *xml, Write writer, XML_NODE *node) {
  // Not null at the start, so a writer that fails and still stores something, even null, is caught
  // by the check below. Each refusal tested through this helper gets that check.
  char *text = untouchedText;
  const EFI_STATUS status = writer(xml, node, &text);
  if (status != EFI_SUCCESS) {
    EXPECT_EQ(text, untouchedText);
    return "error " + std::to_string(status);
  }
  // Copied before the buffer goes: the text belongs to the caller and is released with free.
  std::string out = text;
  free(text);
  return out;
}

// Both writers put this first with no line break after it, and ParsesAndWritesBack shows that a
// document without it is refused.
const std::string kDeclaration = "<?xml version=\"1.0\"?>";

TEST_F(Client, NullArgumentsAreRefusedBeforeAnythingHappens) {
  // The tree holds a node "a" with an attribute "k", the names the lookups below ask for. A lookup
  // that ignored a null This would therefore succeed and write its out variable.
  tree = kxtest::buildV1({{"a", nullptr, {{"k", "v"}}}});
  XML_NODE *node = &untouchedNode;
  XML_ATTRIBUTE *attribute = &untouchedAttribute;
  char *text = untouchedText;
  // Each row passes one null among arguments that are otherwise usable, so the refusal can only
  // come from that null.
  const KEST_EFI_XML_PROTOCOL *self = xml;
  struct Case {
    const char *what;
    std::function<EFI_STATUS()> call;
  } cases[] = {
      {"ParseDoc This",
       [&] { return xml->ParseDoc(nullptr, "<?xml version=\"1.0\"?><a/>", &node); }},
      {"ParseDoc document", [&] { return xml->ParseDoc(self, nullptr, &node); }},
      {"ParseDoc out", [&] { return xml->ParseDoc(self, "<?xml version=\"1.0\"?><a/>", nullptr); }},
      {"NodeToXML This", [&] { return xml->NodeToXML(nullptr, tree, &text); }},
      {"NodeToXML node", [&] { return xml->NodeToXML(self, nullptr, &text); }},
      {"NodeToXML out", [&] { return xml->NodeToXML(self, tree, nullptr); }},
      {"Indented This", [&] { return xml->NodeToXMLwIndents_Comments(nullptr, tree, &text); }},
      {"Indented node", [&] { return xml->NodeToXMLwIndents_Comments(self, nullptr, &text); }},
      {"Indented out", [&] { return xml->NodeToXMLwIndents_Comments(self, tree, nullptr); }},
      {"DebugPrintNode This", [&] { return xml->DebugPrintNode(nullptr, tree); }},
      {"DebugPrintNode node", [&] { return xml->DebugPrintNode(self, nullptr); }},
      {"CreateXMLNode This", [&] { return xml->CreateXMLNode(nullptr, "n", &node); }},
      {"CreateXMLNode name", [&] { return xml->CreateXMLNode(self, nullptr, &node); }},
      {"CreateXMLNode out", [&] { return xml->CreateXMLNode(self, "n", nullptr); }},
      {"FreeXMLData This", [&] { return xml->FreeXMLData(nullptr, tree); }},
      {"FreeXMLData node", [&] { return xml->FreeXMLData(self, nullptr); }},
      {"FreeXMLAttributes This", [&] { return xml->FreeXMLAttributes(nullptr, tree->Attributes); }},
      {"FreeXMLAttributes attribute", [&] { return xml->FreeXMLAttributes(self, nullptr); }},
      {"GetAttributeByName This",
       [&] { return xml->GetAttributeByName(nullptr, tree, "k", &attribute); }},
      {"GetAttributeByName node",
       [&] { return xml->GetAttributeByName(self, nullptr, "k", &attribute); }},
      {"GetAttributeByName name",
       [&] { return xml->GetAttributeByName(self, tree, nullptr, &attribute); }},
      {"GetAttributeByName out", [&] { return xml->GetAttributeByName(self, tree, "k", nullptr); }},
      {"DepthFirst This", [&] { return xml->GetNodeByNameDepthFirst(nullptr, tree, "a", &node); }},
      {"DepthFirst node", [&] { return xml->GetNodeByNameDepthFirst(self, nullptr, "a", &node); }},
      {"DepthFirst name", [&] { return xml->GetNodeByNameDepthFirst(self, tree, nullptr, &node); }},
      {"DepthFirst out", [&] { return xml->GetNodeByNameDepthFirst(self, tree, "a", nullptr); }},
      {"BreadthFirst This",
       [&] { return xml->GetNodeByNameBreadthFirst(nullptr, tree, "a", &node); }},
      {"BreadthFirst node",
       [&] { return xml->GetNodeByNameBreadthFirst(self, nullptr, "a", &node); }},
      {"BreadthFirst name",
       [&] { return xml->GetNodeByNameBreadthFirst(self, tree, nullptr, &node); }},
      {"BreadthFirst out",
       [&] { return xml->GetNodeByNameBreadthFirst(self, tree, "a", nullptr); }},
      {"MarkNodeCommented This", [&] { return xml->MarkNodeCommented(nullptr, tree); }},
      {"MarkNodeCommented node", [&] { return xml->MarkNodeCommented(self, nullptr); }},
      {"WithText This", [&] { return xml->MarkNodeCommentedWithText(nullptr, tree, "t"); }},
      {"WithText node", [&] { return xml->MarkNodeCommentedWithText(self, nullptr, "t"); }},
      {"WithText text", [&] { return xml->MarkNodeCommentedWithText(self, tree, nullptr); }},
  };
  // Some rows hand the live tree to a release or a marking with a null This; comparing shapes
  // after each call shows that it was neither freed nor marked.
  const std::string before = kxtest::shapeOf(tree);
  for (const Case &c : cases) {
    // Output is captured around every call because a DebugPrintNode that printed before checking
    // would still return the right status.
    std::string printed =
        kxtest::captureStdout([&] { EXPECT_EQ(c.call(), EFI_INVALID_PARAMETER) << c.what; });
    EXPECT_EQ(printed, "") << c.what;
    EXPECT_EQ(node, &untouchedNode) << c.what;
    EXPECT_EQ(attribute, &untouchedAttribute) << c.what;
    EXPECT_EQ(text, untouchedText) << c.what;
    EXPECT_EQ(kxtest::shapeOf(tree), before) << c.what;
  }
}

TEST_F(Client, CreatesPrintsAndReleases) {
  XML_NODE *node = nullptr;
  ASSERT_EQ(xml->CreateXMLNode(xml, "item", &node), EFI_SUCCESS);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(kxtest::shapeOf(node), "\"item\"");
  EXPECT_EQ(kxtest::captureStdout([&] { EXPECT_EQ(xml->DebugPrintNode(xml, node), EFI_SUCCESS); }),
            "Name   : item\n");
  ASSERT_EQ(xml->MarkNodeCommented(xml, node), EFI_SUCCESS);
  // The marker is the node's only attribute. It is released on its own, so the node must let go of
  // it first, or FreeXMLData would release it again. This node is not in tree, so TearDown does
  // not see it.
  XML_ATTRIBUTE *rest = node->Attributes;
  node->Attributes = nullptr;
  EXPECT_EQ(xml->FreeXMLAttributes(xml, rest), EFI_SUCCESS);
  EXPECT_EQ(xml->FreeXMLData(xml, node), EFI_SUCCESS);
}

TEST_F(Client, AttributeLookupIsExactAndTakesTheFirstInListOrder) {
  // The first attribute has no name and must be stepped over. "KEY" rules out matching without
  // case and "ke" rules out matching a prefix; "key" passes over "Key" and stops at the value 2,
  // before the 3.
  tree =
      kxtest::buildV1({{"a", nullptr, {{nullptr, "x"}, {"Key", "1"}, {"key", "2"}, {"key", "3"}}}});
  XML_ATTRIBUTE *found = &untouchedAttribute;
  EXPECT_EQ(xml->GetAttributeByName(xml, tree, "KEY", &found), EFI_NOT_FOUND);
  EXPECT_EQ(xml->GetAttributeByName(xml, tree, "ke", &found), EFI_NOT_FOUND);
  EXPECT_EQ(found, &untouchedAttribute);
  ASSERT_EQ(xml->GetAttributeByName(xml, tree, "key", &found), EFI_SUCCESS);
  EXPECT_STREQ(found->Value, "2");
  // Linked behind tree so that TearDown releases it too. A node without attributes gives not
  // found, not a refusal.
  XML_NODE *bare = tree->Next = kxtest::buildV1({{"b"}});
  EXPECT_EQ(xml->GetAttributeByName(xml, bare, "key", &found), EFI_NOT_FOUND);
}

TEST_F(Client, DepthFirstFollowsFirstChildrenOnly) {
  // The search goes r, then its unnamed first child, then x. It misses y, a second child, and s, a
  // sibling of the start, though both are in the tree.
  tree = kxtest::buildV1(
      {{"r", nullptr, {}, {{nullptr, nullptr, {}, {{"x", "deep"}}}, {"y"}}}, {"s"}});
  XML_NODE *found = &untouchedNode;
  EXPECT_EQ(xml->GetNodeByNameDepthFirst(xml, tree, "y", &found), EFI_NOT_FOUND);
  EXPECT_EQ(xml->GetNodeByNameDepthFirst(xml, tree, "s", &found), EFI_NOT_FOUND);
  EXPECT_EQ(found, &untouchedNode);
  ASSERT_EQ(xml->GetNodeByNameDepthFirst(xml, tree, "x", &found), EFI_SUCCESS);
  EXPECT_STREQ(found->Content, "deep");
  // The start node is itself a candidate.
  ASSERT_EQ(xml->GetNodeByNameDepthFirst(xml, tree, "r", &found), EFI_SUCCESS);
  EXPECT_EQ(found, tree);
}

TEST_F(Client, BreadthFirstLooksAtLaterSiblingsFirstThenEarlierOnesNeverChildren) {
  // From start the order is start, the unnamed node, "late", and only then the nodes before it. So
  // "n" gives "late" although "early" comes first in the list, and "m" is found only on the way
  // back.
  tree = kxtest::buildV1(
      {{"n", "early"}, {"m"}, {"start", nullptr, {}, {{"c"}}}, {nullptr}, {"n", "late"}});
  XML_NODE *start = tree->Next->Next;
  XML_NODE *found = &untouchedNode;
  ASSERT_EQ(xml->GetNodeByNameBreadthFirst(xml, start, "n", &found), EFI_SUCCESS);
  EXPECT_STREQ(found->Content, "late");
  ASSERT_EQ(xml->GetNodeByNameBreadthFirst(xml, start, "m", &found), EFI_SUCCESS);
  EXPECT_EQ(found, tree->Next);
  ASSERT_EQ(xml->GetNodeByNameBreadthFirst(xml, start, "start", &found), EFI_SUCCESS);
  EXPECT_EQ(found, start);
  // Set back because found still holds start, which would hide whether the failed search wrote
  // anything.
  found = &untouchedNode;
  EXPECT_EQ(xml->GetNodeByNameBreadthFirst(xml, start, "c", &found), EFI_NOT_FOUND);
  EXPECT_EQ(found, &untouchedNode);
}

TEST_F(Client, MarkingPutsOneMarkerAtTheHeadAndChangesNoOtherLink) {
  tree = kxtest::buildV1({{"a", nullptr, {{"x", "1"}, {"y", "2"}}}});
  XML_ATTRIBUTE *x = tree->Attributes;
  ASSERT_EQ(xml->MarkNodeCommented(xml, tree), EFI_SUCCESS);
  EXPECT_EQ(kxtest::shapeOf(tree), R"("a"["CMTNODE"="" "x"="1" "y"="2"])");
  EXPECT_EQ(tree->Attributes->Prev, nullptr);
  EXPECT_EQ(tree->Attributes->Next, x);
  // The marker points at x, but x does not point back: a walk over Prev from x never meets the
  // marker. Code that unlinks attributes must allow for this.
  EXPECT_EQ(x->Prev, nullptr);

  // A named array, so its address can be compared below: the marker must hold a copy, not the
  // caller's text.
  const char text[] = "why";
  ASSERT_EQ(xml->MarkNodeCommentedWithText(xml, tree, text), EFI_SUCCESS);
  ASSERT_EQ(xml->MarkNodeCommentedWithText(xml, tree, ""), EFI_SUCCESS);
  // Each marking adds another marker at the head, so they read newest first: the empty text,
  // "why", then the plain marking. That puts "why" second, where the next check looks.
  EXPECT_EQ(kxtest::shapeOf(tree),
            R"("a"["CMTNODE"="" "CMTNODE"="why" "CMTNODE"="" "x"="1" "y"="2"])");
  EXPECT_NE(tree->Attributes->Next->Value, text);
}

TEST_F(Client, ParsesAndWritesBack) {
  const std::string text = kDeclaration + "<r k=\"v\"><a>1</a><b/></r>";
  ASSERT_EQ(xml->ParseDoc(xml, text.c_str(), &tree), EFI_SUCCESS);
  // Parsing gives r, which has only children, an empty content, while b has none at all.
  EXPECT_EQ(kxtest::shapeOf(tree), R"("r"=""["k"="v"]("a"="1" "b"))");
  EXPECT_EQ(written(xml, xml->NodeToXML, tree), text);
  // A variable of its own, because tree holds the parsed document that TearDown must release.
  XML_NODE *rejected = &untouchedNode;
  EXPECT_EQ(xml->ParseDoc(xml, "<r/>", &rejected), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rejected, &untouchedNode);
}

TEST_F(Client, WritersWriteTheNodeAndItsLaterSiblings) {
  tree = kxtest::buildV1({{"a", nullptr, {{"k", "v"}}, {{"b", "1"}}}, {"c", "2"}});
  EXPECT_EQ(written(xml, xml->NodeToXML, tree), kDeclaration + "<a k=\"v\"><b>1</b></a><c>2</c>");
  EXPECT_EQ(written(xml, xml->NodeToXMLwIndents_Comments, tree),
            kDeclaration + "<a k=\"v\">\n    <b>1</b>\n</a>\n<c>2</c>\n");
  // Starting at b leaves out its parent and c, which is a sibling of the parent and not of b.
  EXPECT_EQ(written(xml, xml->NodeToXML, tree->Children), kDeclaration + "<b>1</b>");
  // A node below the root is written from the first column.
  EXPECT_EQ(written(xml, xml->NodeToXMLwIndents_Comments, tree->Children),
            kDeclaration + "<b>1</b>\n");
}

TEST_F(Client, AMarkedNodeIsACommentInTheIndentedTextAndStaysMarked) {
  tree = kxtest::buildV1({{"r", nullptr, {}, {{"a", "x", {{"k", "v"}}}, {"b"}}}});
  XML_NODE *a = tree->Children;
  ASSERT_EQ(xml->MarkNodeCommentedWithText(xml, a, "old"), EFI_SUCCESS);
  const std::string marked = kxtest::shapeOf(tree);
  // The marker's value becomes the words of the comment and is left out of the tag. The compact
  // writer below knows no comments and writes the marker as an ordinary attribute.
  EXPECT_EQ(written(xml, xml->NodeToXMLwIndents_Comments, tree),
            kDeclaration + "<r>\n    <!-- old <a k=\"v\">x</a> -->\n    <b/>\n</r>\n");
  EXPECT_EQ(kxtest::shapeOf(tree), marked);
  EXPECT_EQ(written(xml, xml->NodeToXML, tree),
            kDeclaration + "<r><a CMTNODE=\"old\" k=\"v\">x</a><b/></r>");
}

// A content that would read as markup is one CDATA section in both
// writers, and reads back the same.
TEST_F(Client, WritersWriteContentsThatWouldReadAsMarkupAsCdata) {
  struct Case {
    const char *content, *written;
  };
  // A content with a valid reference such as "x &amp; y" goes out as it is, while a bare < or &
  // calls for CDATA. A section cannot hold "]]>", so "a]]>b" is cut between "]]" and ">": the
  // first section holds "a]]" and the second ">b".
  for (const Case &c :
       {Case{"x &amp; y", "x &amp; y"}, Case{"1 < 2", "<![CDATA[1 < 2]]>"},
        Case{"a & b", "<![CDATA[a & b]]>"}, Case{"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"}}) {
    SCOPED_TRACE(c.content);
    tree = kxtest::buildV1({{"r", nullptr, {}, {{"a", c.content}}}});
    const std::string compact = written(xml, xml->NodeToXML, tree);
    const std::string indented = written(xml, xml->NodeToXMLwIndents_Comments, tree);
    EXPECT_EQ(compact, kDeclaration + "<r><a>" + c.written + "</a></r>");
    EXPECT_EQ(indented, kDeclaration + "<r>\n    <a>" + c.written + "</a>\n</r>\n");
    for (const std::string &text : {compact, indented}) {
      XML_NODE *back = nullptr;
      ASSERT_EQ(xml->ParseDoc(xml, text.c_str(), &back), EFI_SUCCESS);
      // Contents are kept in their written form: "x &amp; y" comes back with the reference still
      // in it, not as a plain &.
      EXPECT_STREQ(back->Children->Content, c.content);
      internalFreeXMLData(back);
    }
    internalFreeXMLData(tree);
    // TearDown releases tree as well, so it must not keep the address just freed.
    tree = nullptr;
  }
}

TEST_F(Client, WriterRefusalsPassThroughUnchanged) {
  // The empty name sits on the child, below a root that can be written, so the writer has to
  // refuse the whole tree for a node further down and still leave the out text alone, which
  // written checks.
  tree = kxtest::buildV1({{"r", nullptr, {}, {{""}}}});
  const std::string refused = "error " + std::to_string(EFI_INVALID_PARAMETER);
  EXPECT_EQ(written(xml, xml->NodeToXML, tree), refused);
  EXPECT_EQ(written(xml, xml->NodeToXMLwIndents_Comments, tree), refused);
}

}  // namespace
