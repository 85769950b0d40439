// Expressions over a small library of books: paths, predicates, operators
// and comparisons as the language defines them, and the errors of
// expressions that cannot be read.
#include <gtest/gtest.h>

#include "built_document.hpp"
#include "show.hpp"

namespace kx::tool::xpath::test {
namespace {

// <?top data?><!--first--><library xmlns:b="urn:books" xml:lang="en">
//   <b:book id="1" year="1999"><title>Alpha</title><price>10.5</price></b:book>
//   <book id="2"><title>Beta &amp; Co</title><price>20</price><note>x&lt;y</note></book>
//   <book id="3" xml:lang="de-AT"><title> Gamma  ray </title><price>abc</price></book>
//   <shelf><book id="4" b:id="x"><title>Delta</title></book><empty/></shelf>
//   <?inner?></library>
BuiltDocument library() {
  // Builds the tree drawn above. Counts in the tables below rest on it: 15 elements, and 8
  // attributes (library 1, the four books 2, 1, 2 and 2), so adding a node here means recounting
  // every count() row that can reach it.
  BuiltDocument doc;
  doc.instruction("top", "data").comment("first");
  doc.open("library", {{"xmlns:b", "urn:books"}, {"xml:lang", "en"}});
  // The one white space text put directly under library. The line breaks in the drawing above are
  // not built, which is why /library/text() gives a single node.
  doc.text("\n  ");
  // leaf() leaves the current element open, so the single close() below ends b:book and not price.
  doc.open("b:book", {{"id", "1"}, {"year", "1999"}}).leaf("title", "Alpha").leaf("price", "10.5");
  doc.close();
  doc.open("book", {{"id", "2"}})
      .leaf("title", "Beta & Co")
      .leaf("price", "20")
      .leaf("note", "x<y")
      .close();
  // Chosen for edge cases: the spaces of the title must come back as they are, and the price 'abc'
  // turns into NaN as a number, which makes sum() over the prices NaN and each numeric comparison
  // with this node false.
  doc.open("book", {{"id", "3"}, {"xml:lang", "de-AT"}})
      .leaf("title", " Gamma  ray ")
      .leaf("price", "abc")
      .close();
  // This close() ends the book and leaves shelf open, so that empty becomes its second child; of
  // the two calls on the next line, the first ends empty and the second ends shelf.
  doc.open("shelf").open("book", {{"id", "4"}, {"b:id", "x"}}).leaf("title", "Delta").close();
  doc.open("empty").close().close();
  // Added while library is still open, so this instruction is inside the root: /node() lists top
  // but not inner, while the search through the whole tree finds both.
  doc.instruction("inner", "");
  doc.done();
  return doc;
}

struct Case {
  const char *expression;
  const char *expected;
};

// Runs each row through run() and compares the shown text. EXPECT_EQ lets the table go on after a
// wrong row, and the trace names the expression, without which a failure would show just two
// strings.
void runTable(const Navigator &doc, std::initializer_list<Case> cases, const Bindings &bindings) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression, bindings), c.expected);
  }
}

// The names the tables refer to. The prefix bk differs on purpose from the document's b: the row
// //bk:book finds b:book, so a name test has to match by namespace URI and not by prefix.
Bindings withBooks() {
  Bindings bindings;
  bindings.namespaces["bk"] = "urn:books";
  // A string, not a number. It equals @id as text in the path table and the number 2 in the
  // comparison table, so both conversions are exercised.
  bindings.variables["who"] = Value("2");
  bindings.variables["none"] = Value(std::string());
  return bindings;
}

// Mostly about where a predicate counts. In //title[1] the position is counted under each parent,
// so all 4 titles pass; in (//title)[1] it is counted over the whole set, so one passes. On a
// reverse axis position 1 is the nearest node: from empty, preceding::*[1] is Delta's title and
// preceding::*[2] is the book around it.
TEST(XPathPaths, LocationPathsAndAbbreviations) {
  const BuiltDocument doc = library();
  runTable(doc,
           {
               {"/", "[/]"},
               {"/library", "[library]"},
               {"library", "[library]"},
               {"book", "[]"},  // a bare name is a child of the document node
               {"/library/book", "[book book]"},
               {"//book", "[book book book]"},
               {"//bk:book", "[b:book]"},
               {"//bk:*", "[b:book]"},
               {"count(//*)", "15"},
               {"count(/library/*)", "4"},
               {"//book/@id", "[@id @id @id]"},
               {"//@bk:id", "[@b:id]"},
               {"count(//@*)", "8"},
               {"//book[@id='2']/title", "[title]"},
               {"string(//book[@id='2']/title)", "Beta & Co"},
               {"//title[.='Delta']/..", "[book]"},
               {"string(//title[.='Delta']/../@id)", "4"},
               {"//shelf/*", "[book empty]"},
               {"//shelf//title/text()", "[\"Delta\"]"},
               {"/library/text()", "[\"\n  \"]"},
               {"//comment()", "[comment()]"},
               {"/comment()", "[comment()]"},
               {"//processing-instruction()", "[?top ?inner]"},
               {"//processing-instruction('inner')", "[?inner]"},
               {"//processing-instruction(\"none\")", "[]"},
               {"/node()", "[?top comment() library]"},
               {"//node()[self::price]", "[price price price]"},
               {"//price/self::node()", "[price price price]"},
               {".", "[/]"},
               {"..", "[]"},
               {"/..", "[]"},
               {"//@id/..", "[b:book book book book]"},
               {"//@id/parent::bk:book", "[b:book]"},
               {"//title/ancestor::*[1]", "[b:book book book book]"},
               {"count(//title/ancestor::*)", "6"},
               {"//book[title='Beta & Co']/note", "[note]"},
               {"//book[price > 15]/@id", "[@id]"},
               {"string(//book[price > 15]/@id)", "2"},
               {"//book[price]", "[book book]"},
               {"//*[price][2]", "[book]"},
               {"string(//*[price][2]/@id)", "2"},
               {"//*[price][last()]/title/text()", "[\" Gamma  ray \"]"},
               {"(//title)[1]", "[title]"},
               {"string((//title)[last()])", "Delta"},
               {"string(//title[1])", "Alpha"},
               {"count(//title[1])", "4"},
               {"count((//title)[position() > 2])", "2"},
               {"//book[@id = $who]/price/text()", "[\"20\"]"},
               {"//*[@xml:lang]", "[library book]"},
               {"count(/library/* | //title | /library/*)", "8"},
               {"(//price | //title)[1]", "[title]"},
               {"string((//book | //bk:book)[1]/@id)", "1"},
               {"//book[1]/following-sibling::*[1]", "[book empty]"},
               {"/descendant::book[1]", "[book]"},
               {"string(/descendant::book[1]/@id)", "2"},
               {"//empty/preceding::title", "[title title title title]"},
               {"//empty/preceding::*[1]", "[title]"},
               {"string(//empty/preceding::*[2])", "Delta"},
               {"count(//note/following::*)", "7"},
           },
           withBooks());
}

// Namespace nodes belong to the element they are in scope on. r and p:a have three each (xml, the
// default and p); c has two, because its empty xmlns takes the default away. That makes the 8
// nodes and 3 distinct parents counted below.
TEST(XPathPaths, NamespaceNodesAndNames) {
  BuiltDocument doc;
  doc.open("r", {{"xmlns", "urn:d"}, {"xmlns:p", "urn:p"}})
      .open("p:a", {{"p:x", "1"}, {"y", "2"}})
      .open("c", {{"xmlns", ""}})
      .close()
      .close();
  doc.done();
  Bindings bindings;
  // The document's default namespace needs a prefix here, since an unprefixed name test means no
  // namespace: /r finds nothing and /d:r finds the root, while c, whose default is cancelled, is
  // found by its bare name.
  bindings.namespaces["d"] = "urn:d";
  bindings.namespaces["q"] = "urn:p";
  // A namespace node lies before its element's children, so from r's nodes the following axis
  // holds p:a and c, 2 elements. From c's nodes the ancestors are c itself, p:a and r, 3 in all.
  // The row for c's first namespace node also fixes the order in which such nodes come out: p
  // before xml.
  runTable(doc,
           {
               {"/r", "[]"},  // an unprefixed test is in no namespace
               {"/d:r", "[r]"},
               {"/d:r/q:a", "[p:a]"},
               {"//c", "[c]"},
               {"//d:c", "[]"},
               {"count(/d:r/namespace::*)", "3"},
               {"count(//c/namespace::*)", "2"},
               {"name(//c/namespace::*[1])", "p"},
               {"string(//c/namespace::p)", "urn:p"},
               {"string(/d:r/namespace::xml)", "http://www.w3.org/XML/1998/namespace"},
               {"local-name(/d:r/namespace::*[name()=''])", ""},
               {"string(/d:r/namespace::*[name()=''])", "urn:d"},
               {"name(//q:a/@q:x)", "p:x"},
               {"local-name(//q:a/@q:x)", "x"},
               {"namespace-uri(//q:a/@q:x)", "urn:p"},
               {"namespace-uri(//q:a/@y)", ""},
               {"namespace-uri(/*)", "urn:d"},
               {"name(/*)", "r"},
               {"count(//q:a/@*)", "2"},
               {"count(//q:a/@q:*)", "1"},
               {"count(//namespace::*/..)", "3"},
               {"count(/d:r/namespace::*/following::*)", "2"},
               {"count(//c/namespace::*/preceding::*)", "0"},
               {"count(//c/namespace::*/ancestor::*)", "3"},
               {"count(//namespace::*/self::node())", "8"},
           },
           bindings);
}

// A node-set used as a number stands for its first node in document order: the price doubled is
// 10.5 * 2 = 21, and the unprefixed books' price halved is 20 / 2 = 10. sum() takes all nodes
// instead, so the price 'abc' makes it NaN.
TEST(XPathOperators, ArithmeticLogicAndPrecedence) {
  const BuiltDocument doc = library();
  // Operators of one level group from the left: 12 div 2 div 3 is 6 div 3 = 2, and 2 * 3 mod 4 is
  // 6 mod 4 = 2. The result of mod takes the sign of the left operand, hence -1 for -7 mod 3 but 1
  // for 7 mod -3.
  runTable(doc,
           {
               {"1 + 2 * 3", "7"},
               {"(1 + 2) * 3", "9"},
               {"7 div 2", "3.5"},
               {"7 mod 3", "1"},
               {"-7 mod 3", "-1"},
               {"7 mod -3", "1"},
               {"5.5 mod 2", "1.5"},
               {"1 div 0", "Infinity"},
               {"-1 div 0", "-Infinity"},
               {"0 div 0", "NaN"},
               {"1 mod 0", "NaN"},
               {"- - 3", "3"},
               {"--3", "3"},
               {"---3", "-3"},
               {"1 - -1", "2"},
               {"3-1", "2"},
               {"10 - 2 - 3", "5"},
               {"12 div 2 div 3", "2"},
               {"2 * 3 mod 4", "2"},
               {"1 = 1 = 1", "true"},   // (1 = 1) = 1: true = true
               {"3 > 2 > 1", "false"},  // (3 > 2) > 1: 1 > 1
               {"1 < 2 = 2 < 3", "true"},
               {"true() and false() or true()", "true"},
               {"true() or false() and false()", "true"},
               {"not(true() and false())", "true"},
               {"1 and 0", "false"},
               {"'' or 'x'", "true"},
               {"//price * 2", "21"},
               {"sum(//price) + 1", "NaN"},
               {"-//price[1]", "-10.5"},
               {"- (//price | //title)", "NaN"},
               {"//book/price div 2", "10"},
               {"2*3", "6"},
               {".5 + 1.", "1.5"},
               {"001.500", "1.5"},
           },
           {});
}

// A comparison with a node-set asks whether some node fits, so = and != can both be true: among
// the prices 10.5, 20 and abc, one equals 20 and another differs from it. With an empty set
// neither holds, unless the other side is a boolean, which turns the set into false.
TEST(XPathOperators, ComparisonRules) {
  const BuiltDocument doc = library();
  // NaN decides several rows. The price 'abc' equals itself as a string, but with < both sides
  // become numbers and the result is false. Against a boolean the set is converted first: the
  // prices give true, then 1 > 0 holds.
  runTable(doc,
           {
               // node-set with number: some node's number
               {"//price = 20", "true"},
               {"//price != 20", "true"},
               {"//price > 100", "false"},
               {"//price < 11", "true"},
               {"20 = //price", "true"},
               {"11 > //price", "true"},
               {"11 < //price", "true"},
               // node-set with string: some node's string; relational by number
               {"//title = 'Delta'", "true"},
               {"//title != 'Delta'", "true"},
               {"//price = '20'", "true"},
               {"//price = '20.0'", "false"},
               {"//price < '11'", "true"},
               // node-set with boolean: whether it is empty
               {"//price = true()", "true"},
               {"//nothing = false()", "true"},
               {"//nothing != true()", "true"},
               {"//price > false()", "true"},
               // node-set with node-set: some pair
               {"//title = //title", "true"},
               {"//book/@id = //price", "false"},
               {"//@id = //@year", "false"},
               {"//@id != //@id", "true"},
               {"//empty = //nothing", "false"},
               {"//empty != //nothing", "false"},
               {"//price < //@id", "false"},
               {"//price > //@id", "true"},
               {"//@id >= //@id", "true"},
               {"//@year > //price", "true"},
               {"//price[.='abc'] = //price[.='abc']", "true"},
               {"//price[.='abc'] < //price", "false"},
               // no node-set: booleans, then numbers, then strings
               {"true() = 1", "true"},
               {"false() = ''", "true"},
               {"'1' = 1.0", "true"},
               {"'1.0' = '1'", "false"},
               {"'abc' = 'abc'", "true"},
               {"'a' < 'b'", "false"},  // NaN < NaN
               {"'2' < '10'", "true"},
               {"true() > false()", "true"},
               {"0 div 0 = 0 div 0", "false"},
               {"0 div 0 != 0 div 0", "true"},
               {"-0 = 0", "true"},
               {"$none = ''", "true"},
               {"$who = 2", "true"},
           },
           withBooks());
}

// Words such as div, mod, and, text, node and child are operators, node types or axes in one
// position and plain names in another. The document uses them as element names, so a row passes
// just when the reader decides by position: /div/mod div /div/and must come out as 4 div 2 = 2.
TEST(XPathReading, DisambiguationOfNamesAndStars) {
  BuiltDocument doc;
  doc.open("div").open("mod").text("4").close().open("and").text("2").close();
  // The element called text has to differ from a text node: /div/text finds it, while /div/text()
  // finds nothing, because div has five element children and no text of its own.
  doc.open("text").text("t").close().open("node").close().open("child").close().done();
  runTable(doc,
           {
               {"/div/mod div /div/and", "2"},
               {"/div/mod mod 3", "1"},
               {"count(/div/*)", "5"},
               {"/div/mod * 2", "8"},
               {"/div/mod*2", "8"},
               {"count(/*/*[. = 2 or . = 4])", "2"},
               {"boolean(/div/and and /div/or)", "false"},  // the element 'and', then the operator
               {"/div/text", "[text]"},
               {"string(/div/text)", "t"},
               {"/div/node", "[node]"},
               {"count(/div/text())", "0"},
               {"/div/child", "[child]"},
               {"/div/child::child", "[child]"},
               {"/child::div/child :: and", "[and]"},
               {"count(child::*)", "1"},
               {"count(/div/ node ( ))", "5"},
               {"string(/div/mod) ", "4"},
               {"count( //* [ . = '2' ] )", "1"},
           },
           {});
}

// An expression that must be refused. The column starts at 1 and may lie one past the last
// character: in '/a[', which is 3 long, the missing expression is reported at 4.
struct Broken {
  const char *expression;
  std::size_t column;
  const char *message;
};

// Faults of type, of argument count and of unknown names must show up here too, where the
// expression is only constructed and never evaluated. The column points at the culprit: count(1)
// reports 7, the argument, while count() reports 1, the function.
TEST(XPathReading, ErrorsSayWhereAndWhy) {
  Bindings bindings;
  // Bound to a string, so that $v/a fails because of its type, whereas $w fails because it is not
  // bound at all. Both can be told at construction because the bindings are passed there.
  bindings.variables["v"] = Value("1");
  // The list type is spelled out because a nested braced list has no type from which the loop
  // could deduce its elements.
  for (const Broken &c : std::initializer_list<Broken>{
           {"", 1, "expected an expression, found the end"},
           {"/a[", 4, "expected an expression, found the end"},
           {"/a[1", 5, "expected ']', found the end"},
           {"//", 3, "expected a node test, found the end"},
           {"a/", 3, "expected a node test, found the end"},
           {"a b", 3, "expected an operator"},
           {"1 +", 4, "expected an expression, found the end"},
           {"(1", 3, "expected ')', found the end"},
           {"1)", 2, "expected an operator or the end, found ')'"},
           {"a!b", 2, "'!' stands only in '!='"},
           {"'abc", 1, "the literal has no closing '"},
           {"p:a", 1, "no namespace is bound to the prefix 'p'"},
           {"//é:x", 3, "no namespace is bound to the prefix 'é'"},
           {"foo()", 1, "no function is named 'foo'"},
           {"p:f()", 1, "no function is named 'p:f'"},
           {"sideways::a", 1, "no axis is named 'sideways'"},
           {"count()", 1, "count() takes 1 argument, not 0"},
           {"concat('a')", 1, "concat() takes 2 or more arguments, not 1"},
           {"substring('a', 1, 2, 3)", 1, "substring() takes 2 to 3 arguments, not 4"},
           {"count(1)", 7, "count() needs a node-set"},
           {"sum('a')", 5, "sum() needs a node-set"},
           {"1 | //a", 1, "'|' needs a node-set"},
           {"'a'[1]", 1, "a predicate needs a node-set"},
           {"$v/a", 1, "a path needs a node-set"},
           {"$w", 1, "no variable is named 'w'"},
           {"a::", 1, "no axis is named 'a'"},
           {"child::", 8, "expected a node test, found the end"},
           {"processing-instruction(1)", 24, "expected ')', found '1'"},
           {"@", 2, "expected a node test, found the end"},
           {"a:", 3, "expected a name after the prefix's ':'"},
           {"$", 2, "expected a variable's name after '$'"},
           {"#", 1, "no expression has this character here"},
           {"a[]", 3, "expected an expression, found ']'"},
       }) {
    SCOPED_TRACE(c.expression);
    try {
      Expression(c.expression, bindings);
      // Reached when the constructor did not throw. It records a failure and the loop goes on to
      // the next row.
      ADD_FAILURE() << "read without error";
    } catch (const Error &error) {
      EXPECT_EQ(error.column(), c.column);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Two sides of one rule: depth is refused beyond kMaxNesting, whatever builds it (parentheses,
// predicates, calls, signs before parentheses), while length alone is not. The chains below are
// far longer than a reader or evaluator with one recursion per operator could be expected to bear.
TEST(XPathReading, NestingIsBoundedAndChainsAreNot) {
  const BuiltDocument doc = library();
  // Taken from the class rather than written as a number, so the test keeps its meaning when the
  // bound changes.
  const std::size_t limit = Expression::kMaxNesting;
  // Nested up to the limit reads and evaluates.
  const std::string deepest = std::string(limit - 1, '(') + "1" + std::string(limit - 1, ')');
  // Uses limit - 1 parentheses around the 1, and evaluates the result as well, so accepting an
  // expression also means being able to run it.
  EXPECT_EQ(run(doc, deepest), "1");
  // Every text here goes past the limit. The second and the last leave their parentheses open, so
  // they also check that the depth is noticed before the missing end is.
  for (const std::string &nested : {
           std::string(limit + 1, '(') + "1" + std::string(limit + 1, ')'),
           std::string(limit * 50, '('),
           [&] {
             std::string text = "1";
             // Counting from 0 through limit wraps the text limit + 1 times, as the other two
             // loops do.
             for (std::size_t i = 0; i <= limit; ++i) text = "//a[" + text + "]";
             return text;
           }(),
           [&] {
             std::string text = "1";
             for (std::size_t i = 0; i <= limit; ++i) text = "count(" + text + ")";
             return text;
           }(),
           [&] {
             std::string text;
             for (std::size_t i = 0; i <= limit; ++i) text += "-(";
             return text;
           }(),
       }) {
    // Cut to 20 characters, since the texts run to thousands and would swamp the report of a
    // failure.
    SCOPED_TRACE(nested.substr(0, 20));
    try {
      // The variable needs its name: Expression(nested); alone would declare a new variable called
      // nested instead of reading the text.
      Expression expression(nested);
      ADD_FAILURE() << "read without error";
    } catch (const Error &error) {
      // Looks for a part of the message, which leaves the wording around it, such as the number,
      // free to change.
      EXPECT_NE(std::string(error.what()).find("nests deeper than"), std::string::npos)
          << error.what();
    }
  }
  // Long chains of one operator, or of steps, are no nesting.
  std::string sum = "1", path = "/library", minus(100000, '-');
  // 1 plus 100000 further ones gives the 100001 expected below.
  for (int i = 0; i < 100000; ++i) sum += " + 1";
  // The first step up leads from library to the document, the second to nothing; the remaining
  // ones must cope with an empty set, hence the expected [].
  for (int i = 0; i < 10000; ++i) path += "/..";
  EXPECT_EQ(run(doc, sum), "100001");
  EXPECT_EQ(run(doc, path), "[]");
  // An even number of signs cancels out, leaving 1.
  EXPECT_EQ(run(doc, minus + "1"), "1");
}

// The same expression passes with the default budget and fails with a small one, so it is the
// third argument of evaluate() that stops it and not the expression itself. With 15 elements, four
// nested searches lead to 15 * 15 * 15 * 15 = 50625 innermost tests when each is worked out, well
// over 10000.
TEST(XPathEvaluation, ABudgetBoundsTheWork) {
  const BuiltDocument doc = library();
  // Each level of predicates multiplies the work by the document's size.
  const Expression costly("count(//*[//*[//*[//*[count(//node()) > 0]]]])");
  EXPECT_EQ(toString(doc, costly.evaluate(doc)), "15");
  try {
    // The empty braces pass the default context, the same that run() uses, to get at the budget
    // parameter behind it.
    costly.evaluate(doc, {}, 10000);
    ADD_FAILURE() << "evaluated within the budget";
  } catch (const Error &error) {
    EXPECT_STREQ(error.what(), "the expression takes more work than it may");
  }
  // The small budget is enough for one plain pass over the document, so the failure above comes
  // from the multiplied work and not from a budget too small for anything.
  EXPECT_EQ(toString(doc, Expression("count(//*)").evaluate(doc, {}, 10000)), "15");
}

}  // namespace
}  // namespace kx::tool::xpath::test
