// ParseDoc through the version-1 record: the tree of the version-2 parse
// of the same 8-bit text, in version-1 form with every back link set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KestXMLDrv.h"
#include "trees.hpp"

namespace {

// Checks the version-1 ParseDoc against the version-2 parser, which serves as the reference: both
// get the same text, and status and tree shape must agree. The version-1 tree must also have
// correct back links, which the breadth-first search from a later sibling relies on. Further tests
// cover refused input, narrowing of UTF-16 text, and where internalParseDoc builds a different
// tree. Each successful parse hands the caller a tree to release, with FreeXMLData2 for version 2
// and internalFreeXMLData for version 1.
const KEST_EFI_XML_PROTOCOL *const v1 = &gParserInternalXML;
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

// Serves only as a recognisable address: out pointers start here, so a refused parse that writes
// anything, even null, is noticed. It must never be released.
XML_NODE untouched;

// The documents of the parser tests, and 8-bit text above 0x7F; each after
// the declaration.
const char *const kBodies[] = {
    "<a>hi</a>",
    "<r><a x=\"1\">A</a><b>B</b></r>",
    "<r>pre<e/>post</r>",
    "<r/>",
    "<a>1</a><b>2</b>",
    "junk<r>x</r>tail",
    "<r>  x\n</r>",
    "<r> \t<a/> y \t </r>",
    "<r>\t \ty\t \t</r>",
    "<r\tx=\"1\">t</r>",
    "<r\nx='1'/>",
    "<p>ab<b>x</b>c</p>",
    "<p>Hello <br/>world</p>",
    "<p>Hello <b>x</b> world</p>",
    "<r>\n<a>1</a>\n</r>",
    "<r><a>A</a><b>B</b></r>",
    "<a>http://host/a</a>",
    "<a>x/a</a>",
    "<a><ab>1</ab></a>",
    "<a>x</a >",
    "<a t=\"x>y\" u='</a>'>z</a>",
    "<a><a>x</a></a>",
    "<r>x</q>y</r>",
    "<r>1 < 2 <> 3 </ r></r>",
    "<r>a<<b>x</b></r>",
    "<r><a k='v'><b>t</b></r>",
    "<r><a>one<b>t</b>two</r>",
    "<r><a><b></a></b></r>",
    "<r><a><a></a></r>",
    "<a><c><a></c></a></a>",
    "<r><x><y><z>1</z></r>",
    "<r><a>x</a>",
    "<r><![CDATA[a<b]]></r>",
    "<r><![CDATA[<x>]]>mid<![CDATA[</y> ]]></r>",
    "<r><![CDATA[ x ]]></r>",
    "<r><![CDATA[<b>1</b></r>",
    "<!DOCTYPE r><r>x</r>",
    "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA 'x>'>]>\n<r>x</r>",
    "<!DOCTYPE r [<!ENTITY e \"x > y <b>z</b>\">]><r>t</r>",
    "<?pi x?>\n<?other?><r>x</r>",
    "<![CDATA[<q>]]><!x><r>x</r>",
    "<r>a<?pi <b>?>b</r>",
    "<r>a<?b</r>",
    "<r>a<!x>b</r>",
    "<r>a<!-- c <b> -->b<!---->c</r>",
    "<r x=\"1<!--z-->2\">a<!-->b</r>",
    "<r>a<!<!--x-->--y-->b</r>",
    "<a x='1' y=\"2\"/>",
    "<a x = \"1\"\n\ty\t=\r\n'2' />",
    "<a x=\"\" y='it\"s'/>",
    "<a =\"v\"/>",
    "<a x=\" &amp; \"/>",
    "<a x=\"1\"y=\"2\"/>",
    "<a x=\"1\" y/>",
    "<a x=1/>",
    "<a x='1\"/>",
    "<a x=\"1>t</a>",
    "<a  />",
    "<caf\xe9 k=\"\xe9t\xe9\">na\xefve</caf\xe9>",
    "<r><i n=\"1\"/><i n=\"2\">two</i><i n='\"3\"'/><j/><i/></r>",
    "<r>1<<b>x</b>2</r>",
    "<r a=\">\" b=\"1>x</r>",
    "<r><b x='>x</r>'",
    "<r x='1",
    "<!DOCTYPE r [<r>x</r>",
    "<r>a<!<!--x-->--b</r>",
    "<r>a<!<!--x-->--b<!--y-->c-->d</r>",
};

TEST(ParseDoc, GivesTheVersion2TreeWithBackLinks) {
  for (const char *body : kBodies) {
    // The declaration is put in front because a text without one is refused, as the refusal test
    // shows.
    const std::string text = std::string("<?xml version=\"1.0\"?>") + body;
    SCOPED_TRACE(text);
    const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(text.c_str())};
    XML_NODE2 *expected = nullptr;
    const EFI_STATUS status = v2->XMLParseDocv2(v2, &document, &expected);
    XML_NODE *root = &untouched;
    // Status is compared before the trees, so bodies that do not parse are useful cases too: both
    // parsers must refuse them in the same way.
    ASSERT_EQ(v1->ParseDoc(v1, text.c_str(), &root), status);
    if (status != EFI_SUCCESS) {
      // A refused parse gives no version-1 tree, so the loop goes on without releasing anything.
      EXPECT_EQ(root, &untouched);
      continue;
    }
    ASSERT_NE(root, nullptr);
    // Works across the two record forms because shapeOf turns both into the same notation.
    EXPECT_EQ(kxtest::shapeOf(root), kxtest::shapeOf(expected));
    EXPECT_EQ(kxtest::linkFaults(root), "");
    FreeXMLData2(nullptr, expected);
    internalFreeXMLData(root);
  }
}

TEST(ParseDoc, RefusalsLeaveTheOutRootAlone) {
  XML_NODE *root = &untouched;
  EXPECT_EQ(v1->ParseDoc(nullptr, "<?xml version=\"1.0\"?><a/>", &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(v1->ParseDoc(v1, nullptr, &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(v1->ParseDoc(v1, "<?xml version=\"1.0\"?><a/>", nullptr), EFI_INVALID_PARAMETER);
  // No declaration, a declaration without an element, and an empty text.
  for (const char *text : {"<a>no declaration</a>", "<?xml version=\"1.0\"?>", ""}) {
    const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(text)};
    XML_NODE2 *tree = nullptr;
    const EFI_STATUS status = v2->XMLParseDocv2(v2, &document, &tree);
    // Makes sure the reference parser really refuses the text; otherwise equal statuses could both
    // be success.
    ASSERT_NE(status, EFI_SUCCESS) << text;
    EXPECT_EQ(v1->ParseDoc(v1, text, &root), status) << text;
  }
  EXPECT_EQ(root, &untouched);
}

TEST(ParseDoc, NarrowsAUtf16DocumentBehindItsByteOrderMark) {
  // ParseDoc takes neither a length nor an encoding, so the leading U+FEFF is what marks these
  // bytes as 16-bit text. The literal also supplies a 16-bit terminating zero.
  const char16_t units[] =
      u"\uFEFF<?xml version=\"1.0\"?><r k=\"\u00e9\u00ff\">a\u20ACb\u0100\u00ff</r>";
  XML_NODE *root = nullptr;
  ASSERT_EQ(v1->ParseDoc(v1, reinterpret_cast<const char *>(units), &root), EFI_SUCCESS);
  // U+00E9 and U+00FF fit in one byte and are kept; U+20AC and U+0100 are above 0xFF and each
  // become one '?'.
  EXPECT_EQ(kxtest::shapeOf(root), "\"r\"=\"a?b?\xff\"[\"k\"=\"\xe9\xff\"]");
  internalFreeXMLData(root);
}

TEST(ParseDoc, BreadthFirstFindsEarlierSiblingsOfAParsedTree) {
  XML_NODE *root = nullptr;
  ASSERT_EQ(v1->ParseDoc(v1, "<?xml version=\"1.0\"?><r><a/><b/><c/></r>", &root), EFI_SUCCESS);
  // Starts at the last sibling on purpose: a cannot be reached from c through Next or Children, so
  // the search succeeds only if the parser set the back links.
  XML_NODE *c = root->Children->Next->Next, *found = nullptr;
  ASSERT_EQ(v1->GetNodeByNameBreadthFirst(v1, c, "a", &found), EFI_SUCCESS);
  // The result points into the tree and is no copy, so releasing root covers it.
  EXPECT_EQ(found, root->Children);
  internalFreeXMLData(root);
}

// The legacy parser keeps comments as text and does not count same-name
// nesting: an element ends at the first end tag of its name.
TEST(ParseDoc, DiffersFromTheLegacyParserOnCommentsAndSameNameNesting) {
  // In the second case the legacy parser ends the outer a at the first end tag: its content is
  // "in", the inner a is left empty, and "out" is lost. In the third case the outer a ends just as
  // early, but r is still open, so "out" becomes the content of r.
  struct Case {
    const char *body;
    const char *parseDoc;
    const char *legacy;
  } cases[] = {
      {"<r>a<!-- <x>c</x> -->b</r>", R"("r"="ab")", R"("r"="a<!-- <x>c</x> -->b")"},
      {"<a><a>in</a>out</a>", R"("a"="out"("a"="in"))", R"("a"="in"("a"))"},
      {"<r><a><a>in</a>out</a><b/></r>", R"("r"=""("a"="out"("a"="in") "b"))",
       R"("r"="out"("a"="in"("a") "b"))"},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("<?xml version=\"1.0\"?>") + c.body;
    XML_NODE *parsed = nullptr;
    ASSERT_EQ(v1->ParseDoc(v1, text.c_str(), &parsed), EFI_SUCCESS) << c.body;
    XML_NODE *legacy = internalParseDoc(text.c_str());
    EXPECT_EQ(kxtest::shapeOf(parsed), c.parseDoc) << c.body;
    EXPECT_EQ(kxtest::shapeOf(legacy), c.legacy) << c.body;
    internalFreeXMLData(parsed);
    internalFreeXMLData(legacy);
  }
}

}  // namespace
