// The thirteen axes from an element, an attribute and a namespace node,
// with positions counted nearest first on the reverse axes; a step from
// many context nodes gives the union of its steps from each, in document
// order; a deep document is walked without recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "built_document.hpp"
#include "show.hpp"

namespace kx::tool::xpath::test {
namespace {

// <a><b><c/><d/></b><e f="1" g="2"><h/>text<!--n--><i/></e><j/></a>
BuiltDocument tree() {
  BuiltDocument doc;
  doc.open("a").open("b").open("c").close().open("d").close().close();
  doc.open("e", {{"f", "1"}, {"g", "2"}}).open("h").close().text("text").comment("n");
  doc.open("i").close().close().open("j").close();
  doc.done();
  return doc;
}

struct Case {
  const char *expression;
  const char *expected;
};

TEST(XPathAxes, FromAnElement) {
  const BuiltDocument doc = tree();
  for (const Case &c : std::initializer_list<Case>{
           {"ancestor::node()", "[/ a]"},
           {"ancestor::*", "[a]"},
           {"ancestor-or-self::*", "[a e]"},
           {"attribute::*", "[@f @g]"},
           {"child::node()", "[h \"text\" comment() i]"},
           {"descendant::*", "[h i]"},
           {"descendant::node()", "[h \"text\" comment() i]"},
           {"descendant-or-self::*", "[e h i]"},
           {"following::*", "[j]"},
           {"following-sibling::*", "[j]"},
           {"namespace::*", "[ns:xml]"},
           {"parent::*", "[a]"},
           {"preceding::*", "[b c d]"},
           {"preceding-sibling::*", "[b]"},
           {"self::*", "[e]"},
           {"self::b", "[]"},
           // Reverse axes count from the nearest node.
           {"ancestor::node()[1]", "[a]"},
           {"ancestor::node()[last()]", "[/]"},
           {"ancestor-or-self::*[1]", "[e]"},
           {"preceding::*[1]", "[d]"},
           {"preceding::*[last()]", "[b]"},
           {"preceding::*[2]", "[c]"},
           {"preceding-sibling::*[1]", "[b]"},
           {"child::node()[3]", "[comment()]"},
           {"descendant::node()[last()]", "[i]"},
           {"child::*[2]", "[i]"},
           {"child::text()", "[\"text\"]"},
           {"child::comment()", "[comment()]"},
           {"@*[2]", "[@g]"},
           {"@*[last()]/..", "[e]"},
       }) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression, {}, Node{5, 0}), c.expected);  // <e>
  }
}

TEST(XPathAxes, FromAnAttributeAndANamespaceNode) {
  const BuiltDocument doc = tree();
  for (const Case &c : std::initializer_list<Case>{
           {"parent::*", "[e]"},
           {"ancestor::*", "[a e]"},
           {"ancestor-or-self::node()", "[/ a e @f]"},
           {"following::*", "[h i j]"},
           {"following::node()", "[h \"text\" comment() i j]"},
           {"preceding::*", "[b c d]"},
           {"following-sibling::node()", "[]"},
           {"preceding-sibling::node()", "[]"},
           {"child::node()", "[]"},
           {"descendant::node()", "[]"},
           {"descendant-or-self::node()", "[@f]"},
           {"attribute::node()", "[]"},
           {"namespace::node()", "[]"},
           {"self::node()", "[@f]"},
           {"self::*", "[]"},
           {"self::f", "[]"},  // an attribute is no element
           {"string()", "1"},
       }) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression, {}, Node{6, 0}), c.expected);  // @f
  }
  for (const Case &c : std::initializer_list<Case>{
           {"parent::node()", "[e]"},
           {"ancestor::*", "[a e]"},
           {"following::*", "[h i j]"},
           {"preceding::*", "[b c d]"},
           {"following-sibling::node()", "[]"},
           {"child::node()", "[]"},
           {"self::node()", "[ns:xml]"},
           {"string()", "http://www.w3.org/XML/1998/namespace"},
       }) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression, {}, Node{5, 1}), c.expected);  // e's xml namespace
  }
}

// Nested and sibling elements of one name, with attributes and texts.
BuiltDocument nested() {
  BuiltDocument doc;
  doc.open("x", {{"k", "0"}});
  for (int i = 0; i < 3; ++i) {
    doc.open("x", {{"k", std::to_string(i)}}).text("t").open("x").open("y").close();
    doc.open("x", {{"k", "in"}}).close().close().close().comment("c");
  }
  doc.done();
  return doc;
}

// Context node-sets that overlap, nest and interleave, of every kind of node.
const char *const kContexts[] = {
    "//x",        "//x/@k", "//node()", "//x[2]", "//y | //comment()", "//x/namespace::*",
    "//@k | //x", "/",      "/ | //y"};

NodeSet sortedUnique(NodeSet nodes) {
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

// Every axis from a set of context nodes gives what the context nodes give
// one by one, merged: the walks that skip the nodes a context node would
// add again lose none.
TEST(XPathAxes, AStepFromManyNodesIsTheUnionOfItsStepsFromEach) {
  const BuiltDocument doc = nested();
  const char *axes[] = {
      "ancestor",  "ancestor-or-self",  "attribute", "child",  "descendant", "descendant-or-self",
      "following", "following-sibling", "namespace", "parent", "preceding",  "preceding-sibling",
      "self"};
  for (const char *context : kContexts) {
    const Value from = Expression(context).evaluate(doc);
    for (const char *axis : axes) {
      for (const std::string &test : {std::string("node()"), std::string("*"), std::string("x[@k]"),
                                      std::string("node()[not(self::y)]")}) {
        const std::string step = std::string(axis) + "::" + test;
        SCOPED_TRACE(std::string(context) + "/" + step);
        NodeSet expected;
        for (const Node node : from.nodes()) {
          const Value one = Expression(step).evaluate(doc, node);
          expected.insert(expected.end(), one.nodes().begin(), one.nodes().end());
        }
        expected = sortedUnique(std::move(expected));
        const Value all = Expression("(" + std::string(context) + ")/" + step).evaluate(doc);
        EXPECT_EQ(show(doc, all), show(doc, Value(expected)));
        EXPECT_TRUE(all.nodes() == expected);
      }
    }
  }
}

// A union holds each node of its operands once, in document order,
// whichever order the operands come in and however they overlap.
TEST(XPathAxes, AUnionIsItsOperandsInDocumentOrder) {
  const BuiltDocument doc = nested();
  for (const char *left : kContexts) {
    for (const char *right : kContexts) {
      SCOPED_TRACE(std::string(left) + " | " + right);
      NodeSet expected = Expression(left).evaluate(doc).nodes();
      const NodeSet other = Expression(right).evaluate(doc).nodes();
      expected.insert(expected.end(), other.begin(), other.end());
      expected = sortedUnique(std::move(expected));
      const std::string both = std::string(left) + " | " + right;
      EXPECT_TRUE(Expression(both).evaluate(doc).nodes() == expected);
      EXPECT_TRUE(Expression(both + " | " + left).evaluate(doc).nodes() == expected);
    }
  }
}

// A text written in pieces (as around a CDATA section) is one text node.
TEST(XPathAxes, ATextInPiecesIsOneNode) {
  BuiltDocument doc;
  doc.open("p").text("a").piece("b").piece("c").open("i").close().text("d").piece("e").done();
  for (const Case &c : std::initializer_list<Case>{
           {"/p/node()", "[\"abc\" i \"de\"]"},
           {"count(//text())", "2"},
           {"string(/p)", "abcde"},
           {"//i/preceding-sibling::node()", "[\"abc\"]"},
           {"//i/following-sibling::node()", "[\"de\"]"},
           {"/p/text()[1]/following-sibling::node()[1]", "[i]"},
           {"//i/preceding::node()", "[\"abc\"]"},
           {"//i/following::node()", "[\"de\"]"},
           {"count(/descendant::node())", "4"},
           {"/p/text()[2]/preceding-sibling::node()[2]", "[\"abc\"]"},
       }) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression), c.expected);
  }
}

TEST(XPathAxes, DeepDocumentsNeedNoStack) {
  constexpr int kDepth = 200000;
  BuiltDocument doc;
  for (int i = 0; i < kDepth; ++i) doc.open("d");
  doc.text("bottom");
  doc.done();
  for (const Case &c : std::initializer_list<Case>{
           {"count(//d)", "200000"},
           {"string(/)", "bottom"},
           {"count(//d[not(d)]/ancestor::node())", "200000"},
           {"count(//d[not(d)]/ancestor::d[last()]//d)", "199999"},
           {"count(//text()/preceding::node())", "0"},
           {"count(//d//d)", "199999"},
           {"string(//d[last()])", "bottom"},
           {"name(/d/following::*)", ""},
       }) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression), c.expected);
  }
}

}  // namespace
}  // namespace kx::tool::xpath::test
