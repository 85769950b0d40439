// The legacy 8-bit parser and its steps: the engine's markup rules with
// comments kept as text and no same-name nesting, building version-1 trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KestXMLDrv.h"
#include "trees.hpp"

namespace kxtest {
namespace {

struct V1Free {
  void operator()(XML_NODE *n) const { internalFreeXMLData(n); }
};
using V1Tree = std::unique_ptr<XML_NODE, V1Free>;

V1Tree parseLegacy(const std::string &body) {
  V1Tree root(internalParseDoc(("<?xml version=\"1.0\"?>" + body).c_str()));
  if (root) {
    EXPECT_EQ(linkFaults(root.get()), "") << body;
    EXPECT_EQ(root->Next, nullptr);
  }
  return root;
}

std::string taken(char *t) {
  if (!t) return "(null)";
  std::string s(t);
  free(t);
  return s;
}

TEST(LegacyParser, Trees) {
  struct Case {
    const char *body, *expected;
  };
  for (const Case &c : {
           Case{"<a>hi</a>", "\"a\"=\"hi\""},
           Case{"<r><a x=\"1\" y='2'/><b>t</b></r>",
                "\"r\"=\"\"(\"a\"[\"x\"=\"1\" \"y\"=\"2\"] \"b\"=\"t\")"},
           Case{"<p>Hello <b>x</b> world</p>", "\"p\"=\"Hello  world\"(\"b\"=\"x\")"},
           Case{"<p>ab<b>x</b>c</p>", "\"p\"=\"abc\"(\"b\"=\"x\")"},
           // The first end tag of a name ends every open element of it.
           Case{"<a><a>x</a></a>", "\"a\"=\"x\"(\"a\")"},
           // A comment is text, and nothing inside it is a tag.
           Case{"<r>a<!-- <b>x</b> -->c</r>", "\"r\"=\"a<!-- <b>x</b> -->c\""},
           Case{"<!-- before --><r><![CDATA[<x>]]></r>", "\"r\"=\"<x>\""},
           Case{"<r\tx='1'>t</r>", "\"r\"=\"t\"[\"x\"=\"1\"]"},
           Case{"<r><a k='v'><b>t</b></r>", "\"r\"=\"\"(\"a\"[\"k\"=\"v\"] \"b\"=\"t\")"},
           Case{"<r  /><s/>", "\"r\""},
           Case{"<r>x", "\"r\""},
           // A name ends at '<', and a '<' right after '<' is text.
           Case{"<r>1<<b>x</b>2</r>", "\"r\"=\"1<2\"(\"b\"=\"x\")"},
           // Quotes pair within the text a tag is read in; one that does not
           // close there opens no value and the tag ends at the next '>'.
           Case{"<r a=\">\" b=\"1>x</r>", "\"r\"=\"x\""},
           Case{"<r><b x='>x</r>'", "\"r\"=\"x\"(\"b\")"},
           Case{"<r><b x='</r>'>y</b></r>", "\"r\"=\"<b x='\""},
       }) {
    V1Tree root = parseLegacy(c.body);
    ASSERT_TRUE(root) << c.body;
    EXPECT_EQ(shapeOf(root.get()), c.expected) << c.body;
  }
}

TEST(LegacyParser, DocumentsWithoutTreeOrRoot) {
  EXPECT_EQ(internalParseDoc(nullptr), nullptr);
  EXPECT_EQ(internalParseDoc(" <?xml?><r/>"), nullptr);
  EXPECT_EQ(internalParseDoc("<?xml"), nullptr);
  for (const char *noElement : {"<?xml?>", "<?xml?><!DOCTYPE r>", "<?xml?>just text"}) {
    V1Tree root(internalParseDoc(noElement));
    ASSERT_TRUE(root) << noElement;
    EXPECT_EQ(root->Name, nullptr);
    EXPECT_EQ(root->Content, nullptr);
    EXPECT_EQ(root->Attributes, nullptr);
    EXPECT_EQ(root->Children, nullptr);
  }
  // UTF-16 is narrowed: characters above 0xFF become '?'.
  const char16_t units[] = u"\uFEFF<?xml?><r>\u00E9\u20AC</r>";
  V1Tree root(internalParseDoc(reinterpret_cast<const char *>(units)));
  ASSERT_TRUE(root);
  EXPECT_EQ(shapeOf(root.get()), "\"r\"=\"\xE9?\"");
}

TEST(LegacyParser, DeepDocument) {
  std::string body;
  for (int i = 0; i < 200000; ++i) body += "<a>";
  body += "x";
  for (int i = 0; i < 200000; ++i) body += "</b>";
  V1Tree root = parseLegacy(body + "</a>");
  ASSERT_TRUE(root);
  size_t siblings = 0;
  for (XML_NODE *n = root->Children; n; n = n->Next) ++siblings;
  EXPECT_EQ(siblings, 199999u);  // every inner a ends with the outermost
  EXPECT_EQ(root->Content, std::string("x"));
}

TEST(LegacyParser, Steps) {
  EXPECT_EQ(isXML(nullptr), 0u);
  EXPECT_EQ(isXML("<?xml?>"), 1u);
  const char *doc = "<?xml?><r/>";
  EXPECT_EQ(getRootNode(doc), doc + 6);
  EXPECT_EQ(getRootNode("<r/>"), nullptr);

  EXPECT_EQ(taken(getNodeName("<!-- <c> --><?p?><a\tb='1'/>")), "a");
  EXPECT_EQ(taken(getNodeContents("<a> <a>x</a> </a>", "a")), "<a>x");
  EXPECT_EQ(taken(getNodeContents("<a/>", "a")), "(null)");

  char *text = strdup("pre <b>x</b> post");
  EXPECT_EQ(taken(getAndCleanNodeContents(&text, "b")), "x");
  EXPECT_EQ(std::string(text), "pre  post");
  free(text);

  XML_ATTRIBUTE *a = getNodeAttributes("<a x=\"1\" y='2'>", "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->Name) + a->Value + a->Next->Name + a->Next->Value, "x1y2");
  EXPECT_EQ(a->Next->Prev, a);
  internalFreeAttributes(a);
  EXPECT_EQ(getNodeAttributes("<a x=\"1\" y>", "a"), nullptr);

  XML_NODE parent{};
  text = strdup("a<x>1</x> b <!-- c --><y/>");
  XML_NODE *first = getNodeList(&text, &parent);
  EXPECT_EQ(std::string(text), "a b <!-- c -->");
  free(text);
  EXPECT_EQ(shapeOf(first), "\"x\"=\"1\" \"y\"");
  EXPECT_EQ(linkFaults(first, &parent), "");
  internalFreeXMLData(first);
}

}  // namespace
}  // namespace kxtest
