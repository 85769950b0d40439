// ParseDoc through the version-1 record: the tree of the version-2 parse
// of the same 8-bit text, in version-1 form with every back link set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KestXMLDrv.h"
#include "paths.hpp"
#include "small_stack.hpp"
#include "trees.hpp"

namespace {

const KEST_EFI_XML_PROTOCOL *const v1 = &gParserInternalXML;
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

XML_NODE untouched;

const char *const kDocuments[] = {
    "<?xml version=\"1.0\"?><a>hi</a>",
    "<?xml version=\"1.0\"?><r><a x=\"1\" y='2'/><b>t</b></r>",
    "<?xml version=\"1.0\"?><p>Hello <b>x</b> world</p>",
    "<?xml version=\"1.0\"?><p>ab<b>x</b>c</p>",
    "<?xml version=\"1.0\"?><r><!-- <x>gone</x> --><a>1</a><![CDATA[x<y>]]></r>",
    "<?xml version=\"1.0\"?><a><a>in</a>out</a>",
    "<?xml version=\"1.0\"?><!DOCTYPE r><?pi x?><r k = \"v\" e=\"\">\n  <s><t><u>deep</u></t></s>\n</r>",
    "<?xml version=\"1.0\"?><r><open>text<b>x</b></r>",
    "<?xml version=\"1.0\"?><caf\xe9 k=\"\xe9t\xe9\">na\xefve</caf\xe9>",
    "<?xml version=\"1.0\"?><r><i n=\"1\"/><i n=\"2\">two</i><i n='\"3\"'/><j/><i/></r>",
    "<?xml version=\"1.0\"?><a>http://host/a</a>",
};

TEST(ParseDoc, GivesTheVersion2TreeWithBackLinks) {
  for (const char *text : kDocuments) {
    SCOPED_TRACE(text);
    const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(text)};
    XML_NODE2 *expected = nullptr;
    ASSERT_EQ(v2->XMLParseDocv2(v2, &document, &expected), EFI_SUCCESS);
    XML_NODE *root = &untouched;
    ASSERT_EQ(v1->ParseDoc(v1, text, &root), EFI_SUCCESS);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(kxtest::shapeOf(root), kxtest::shapeOf(expected));
    EXPECT_EQ(kxtest::linkFaults(root), "");
    FreeXMLData2(nullptr, expected);
    internalFreeXMLData(root);
  }
}

TEST(ParseDoc, RefusalsLeaveTheOutRootAlone) {
  XML_NODE *root = &untouched;
  EXPECT_EQ(v1->ParseDoc(nullptr, kDocuments[0], &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(v1->ParseDoc(v1, nullptr, &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(v1->ParseDoc(v1, kDocuments[0], nullptr), EFI_INVALID_PARAMETER);
  for (const char *text : {"<a>no declaration</a>", "<?xml version=\"1.0\"?>", ""}) {
    const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(text)};
    XML_NODE2 *tree = nullptr;
    const EFI_STATUS status = v2->XMLParseDocv2(v2, &document, &tree);
    ASSERT_NE(status, EFI_SUCCESS) << text;
    EXPECT_EQ(v1->ParseDoc(v1, text, &root), status) << text;
  }
  EXPECT_EQ(root, &untouched);
}

TEST(ParseDoc, BreadthFirstFindsEarlierSiblingsOfAParsedTree) {
  XML_NODE *root = nullptr;
  ASSERT_EQ(v1->ParseDoc(v1, "<?xml version=\"1.0\"?><r><a/><b/><c/></r>", &root), EFI_SUCCESS);
  XML_NODE *c = root->Children->Next->Next, *found = nullptr;
  ASSERT_EQ(v1->GetNodeByNameBreadthFirst(v1, c, "a", &found), EFI_SUCCESS);
  EXPECT_EQ(found, root->Children);
  internalFreeXMLData(root);
}

// A document nested a million deep, and one with ten million siblings,
// parse and write back through the record on a small stack.
TEST(ParseDoc, DeepAndLongDocumentsRoundTrip) {
  kxtest::onSmallStack([] {
    const std::string declaration = "<?xml version=\"1.0\"?>";
    const size_t depth = 1000000, siblings = kxtest::sanitized() ? 1000000 : 10000000;
    std::string deep = declaration, flat = declaration + "<r>";
    for (size_t i = 0; i < depth; ++i) deep += "<d>";
    deep += "x";
    for (size_t i = 0; i < depth; ++i) deep += "</d>";
    for (size_t i = 0; i < siblings; ++i) flat += "<s/>";
    flat += "</r>";
    for (const std::string *text : {&deep, &flat}) {
      XML_NODE *root = nullptr;
      ASSERT_EQ(v1->ParseDoc(v1, text->c_str(), &root), EFI_SUCCESS);
      char *written = nullptr;
      ASSERT_EQ(v1->NodeToXML(v1, root, &written), EFI_SUCCESS);
      internalFreeXMLData(root);
      EXPECT_EQ(written, *text);
      free(written);
    }
  });
}

}  // namespace
