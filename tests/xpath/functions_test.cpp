// Every function of the core library, with the edge cases where the
// language is exact: empty node-sets, NaN, the infinities, negative zero,
// halves, fractional and NaN positions, characters beyond ASCII.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "built_document.hpp"
#include "show.hpp"
#include "xpath/value.hpp"

namespace kx::tool::xpath::test {
namespace {

// <r xml:lang="en-GB"><n>1</n><n>2.5</n><n> -3 </n><s>  a  b
//  c </s><u>é€😀</u><d xml:lang="FR"><e/></d><?go fast?></r>
BuiltDocument sample() {
  // The order of these calls fixes the node indices: the document is 0, r is 1, its attribute 2,
  // and each leaf takes two, one for the element and one for its text.
  // ContextFunctionsReadTheContextNode addresses a node by such an index.
  BuiltDocument doc;
  doc.open("r", {{"xml:lang", "en-GB"}});
  doc.leaf("n", "1").leaf("n", "2.5").leaf("n", " -3 ");
  doc.leaf("s", "  a  b\n\t c ").leaf("u", "é€😀");
  // The inner xml:lang overrides that of r for e, which has none of its own. Both elements are
  // closed here, while r stays open until done().
  doc.open("d", {{"xml:lang", "FR"}}).open("e").close().close();
  doc.instruction("go", "fast");
  doc.done();
  return doc;
}

struct Case {
  const char *expression;
  const char *expected;
};

// Each test gets a fixture of its own, so the document is built afresh for it.
class CoreFunctions : public ::testing::Test {
 protected:
  // Without a context the expressions start at the document node, which is why string() gives the
  // text of the whole document.
  void check(std::initializer_list<Case> cases, Node context = {}) {
    for (const Case &c : cases) {
      // Names the expression in a failure message; EXPECT_EQ lets the remaining cases run after a
      // failure.
      SCOPED_TRACE(c.expression);
      EXPECT_EQ(run(doc, c.expression, {}, context), c.expected);
    }
  }
  BuiltDocument doc = sample();
};

// A function that wants one node takes the first in document order, and an empty node-set gives an
// empty string. The three n are siblings, so last() is 3 among them and last() - 1 picks 2.5. No
// attribute is declared an ID in this document, so id() finds nothing.
TEST_F(CoreFunctions, NodeSetFunctions) {
  check({
      {"count(//n)", "3"},
      {"count(//none)", "0"},
      {"count(/)", "1"},
      {"last()", "1"},
      {"position()", "1"},
      {"string(//n[last()])", " -3 "},
      {"string(//n[position() = last() - 1])", "2.5"},
      {"count(//n[position() < last()])", "2"},
      {"count(id('a b'))", "0"},
      {"count(id(//n))", "0"},
      {"local-name(/r)", "r"},
      {"local-name(//none)", ""},
      {"local-name()", ""},
      {"local-name(//@xml:lang)", "lang"},
      {"name(//@xml:lang)", "xml:lang"},
      {"namespace-uri(//@xml:lang)", "http://www.w3.org/XML/1998/namespace"},
      {"namespace-uri(/r)", ""},
      {"namespace-uri(//none)", ""},
      {"name(//processing-instruction())", "go"},
      {"local-name(//processing-instruction())", "go"},
      {"name(//n/text())", ""},
      {"name(/)", ""},
      {"name(//n)", "n"},  // the first in document order
  });
}

// The string of the document joins its text nodes and leaves out the instruction: 1 + 3 + 4 + 11 +
// 3 characters make the 22 of string-length(). Lengths and translate() go by characters, not
// bytes. In translate(), a character without a counterpart is dropped, so '-' vanishes from
// '--aaa--', and the first of repeated characters decides, so 'aa' to 'xy' maps a to x. Numbers
// are written without an exponent.
TEST_F(CoreFunctions, StringFunctions) {
  check({
      {"string()", "12.5 -3   a  b\n\t c é€😀"},
      {"string(//none)", ""},
      {"string(//n)", "1"},
      {"string(1 div 0)", "Infinity"},
      {"string(-1 div 0)", "-Infinity"},
      {"string(0 div 0)", "NaN"},
      {"string(-0)", "0"},
      {"string(0.1 + 0.2)", "0.30000000000000004"},
      {"string(1000000 * 1000000 * 1000000 * 1000000)", "1000000000000000000000000"},
      {"string(0.000001)", "0.000001"},
      {"string(1 div 3)", "0.3333333333333333"},
      {"string(-2.50)", "-2.5"},
      {"string(true())", "true"},
      {"string(false())", "false"},
      {"string(//processing-instruction())", "fast"},
      {"concat('a', 'b')", "ab"},
      {"concat('a', 1, true(), //n, //none)", "a1true1"},
      {"starts-with('abc', 'ab')", "true"},
      {"starts-with('abc', '')", "true"},
      {"starts-with('abc', 'b')", "false"},
      {"starts-with('', 'a')", "false"},
      {"contains('abc', 'bc')", "true"},
      {"contains('abc', '')", "true"},
      {"contains('abc', 'x')", "false"},
      {"contains(//u, '€')", "true"},
      {"substring-before('1999/04/01', '/')", "1999"},
      {"substring-before('abc', 'x')", ""},
      {"substring-before('abc', '')", ""},
      {"substring-after('1999/04/01', '/')", "04/01"},
      {"substring-after('abc', 'x')", ""},
      {"substring-after('abc', '')", "abc"},
      {"string-length('')", "0"},
      {"string-length('abc')", "3"},
      {"string-length(//u)", "3"},
      {"string-length()", "22"},
      {"normalize-space('  a  b\n\t c ')", "a b c"},
      {"normalize-space('   ')", ""},
      {"normalize-space(//s)", "a b c"},
      {"normalize-space()", "12.5 -3 a b c é€😀"},
      {"translate('bar', 'abc', 'ABC')", "BAr"},
      {"translate('--aaa--', 'abc-', 'ABC')", "AAA"},
      {"translate('abc', 'aa', 'xy')", "xbc"},
      {"translate('abc', '', 'xyz')", "abc"},
      {"translate(//u, '€😀', 'E')", "éE"},
      {"translate('aé', 'é', '😀')", "a😀"},
  });
}

// A character at position p is kept when p >= round(start) and p < round(start) + round(length),
// counting from 1. For 1.5 and 2.6 that is 2 <= p < 5, giving "234"; for 0 and 3 it is p < 3,
// giving "12". Minus infinity plus infinity is NaN, which fails every comparison, so that case is
// empty although the same start without a length gives the whole string.
TEST_F(CoreFunctions, SubstringCountsCharactersAndRoundsItsArguments) {
  check({
      {"substring('12345', 2, 3)", "234"},
      {"substring('12345', 2)", "2345"},
      {"substring('12345', 1.5, 2.6)", "234"},
      {"substring('12345', 0, 3)", "12"},
      {"substring('12345', 0 div 0, 3)", ""},
      {"substring('12345', 1, 0 div 0)", ""},
      {"substring('12345', -42, 1 div 0)", "12345"},
      {"substring('12345', -1 div 0, 1 div 0)", ""},
      {"substring('12345', 1 div 0)", ""},
      {"substring('12345', -1 div 0)", "12345"},
      {"substring('12345', 5, 10)", "5"},
      {"substring('12345', 6)", ""},
      {"substring('12345', 3, -1)", ""},
      {"substring('12345', 2.5)", "345"},
      {"substring('12345', 2.4999)", "2345"},
      {"substring('12345', -0.5, 2)", "1"},
      {"substring('é€😀x', 2, 2)", "€😀"},
      {"substring('', 1)", ""},
  });
}

// A string is true when it is not empty, so 'false' is true. lang() ignores case and matches the
// whole language or a part ending before a hyphen: 'en' and 'EN-gb' match en-GB, but 'e' and
// 'en-GB-x' do not. The nearest xml:lang decides, so e is French only, and an attribute takes the
// language of its element.
TEST_F(CoreFunctions, BooleanFunctions) {
  check({
      {"boolean(0)", "false"},
      {"boolean(-0)", "false"},
      {"boolean(0 div 0)", "false"},
      {"boolean(1 div 0)", "true"},
      {"boolean(-1)", "true"},
      {"boolean('')", "false"},
      {"boolean('false')", "true"},
      {"boolean(//none)", "false"},
      {"boolean(//n)", "true"},
      {"not(//none)", "true"},
      {"not('')", "true"},
      {"true()", "true"},
      {"false()", "false"},
      {"lang('en')", "false"},  // the document node has no language
      {"boolean(//n[lang('en')])", "true"},
      {"boolean(//n[lang('EN-gb')])", "true"},
      {"boolean(//n[lang('en-GB-x')])", "false"},
      {"boolean(//n[lang('e')])", "false"},
      {"boolean(//e[lang('fr')])", "true"},
      {"boolean(//e[lang('en')])", "false"},
      {"boolean(//@xml:lang[lang('en')])", "true"},
  });
}

// Dividing 1 by a result shows the sign of a zero, which its text hides: round(-0.5) prints as 0
// yet gives -Infinity. Halves round towards positive infinity, so 2.5 gives 3 and -2.5 gives -2.
// The cases 0.49999999999999994 and 4503599627370497 catch rounding done by adding 0.5 and taking
// the floor, since that sum is itself rounded in a double and would give 1 and 4503599627370498.
// The sum over n is 1 + 2.5 - 3, and one text that is no number makes a sum NaN.
TEST_F(CoreFunctions, NumberFunctions) {
  check({
      {"number('  12.5  ')", "12.5"},
      {"number('-.5')", "-0.5"},
      {"number('5.')", "5"},
      {"number('')", "NaN"},
      {"number(' ')", "NaN"},
      {"number('+1')", "NaN"},
      {"number('1e3')", "NaN"},
      {"number('1 2')", "NaN"},
      {"number('.')", "NaN"},
      {"number('-')", "NaN"},
      {"number('0x10')", "NaN"},
      {"number('Infinity')", "NaN"},
      {"1 div number('-0')", "-Infinity"},
      {"number(true())", "1"},
      {"number(false())", "0"},
      {"number(//none)", "NaN"},
      {"number(//n[3])", "-3"},
      {"number()", "NaN"},
      {"sum(//n)", "0.5"},
      {"sum(//none)", "0"},
      {"sum(//n | //s)", "NaN"},
      {"floor(2.5)", "2"},
      {"floor(-2.5)", "-3"},
      {"floor(-0.5)", "-1"},
      {"1 div floor(-0)", "-Infinity"},
      {"floor(0 div 0)", "NaN"},
      {"floor(1 div 0)", "Infinity"},
      {"ceiling(2.1)", "3"},
      {"ceiling(-2.5)", "-2"},
      {"1 div ceiling(-0.5)", "-Infinity"},
      {"ceiling(-1 div 0)", "-Infinity"},
      {"round(2.5)", "3"},
      {"round(-2.5)", "-2"},
      {"round(1.4999)", "1"},
      {"round(0.49999999999999994)", "0"},
      {"round(-0.5)", "0"},
      {"1 div round(-0.5)", "-Infinity"},
      {"1 div round(-0.2)", "-Infinity"},
      {"1 div round(0.2)", "Infinity"},
      {"round(-0.51)", "-1"},
      {"round(0 div 0)", "NaN"},
      {"round(1 div 0)", "Infinity"},
      {"round(-1 div 0)", "-Infinity"},
      {"round(4503599627370497)", "4503599627370497"},
  });
}

TEST_F(CoreFunctions, ContextFunctionsReadTheContextNode) {
  // The context node is the second <n>.
  const Node second{5, 0};
  // Stops the test at once if a change to sample() moves the nodes. Index 5 follows from document
  // 0, r 1, its attribute 2, the first n 3 and its text 4.
  ASSERT_EQ(run(doc, "name()", {}, second), "n");
  check(
      {
          {"string()", "2.5"},
          {"number()", "2.5"},
          {"string-length()", "3"},
          {"normalize-space()", "2.5"},
          {"local-name()", "n"},
          {"count(preceding-sibling::n)", "1"},
          {"lang('en')", "true"},
          {"string(following-sibling::*[1])", " -3 "},
      },
      second);
}

// <r><a key=" k1 " ref="k3 k1"/><b key="k2" other="k1"/><c key="k1"/><d key="k3">k2 k1</d></r>,
// key of type ID.
TEST(IdFunction, SelectsByIdInDocumentOrder) {
  BuiltDocument doc;
  // Only key is an ID; ref and other merely hold tokens to look up.
  doc.idAttribute("key").open("r");
  doc.open("a", {{"key", " k1 "}, {"ref", "k3 k1"}}).close();
  doc.open("b", {{"key", "k2"}, {"other", "k1"}}).close();
  doc.open("c", {{"key", "k1"}}).close();
  doc.leaf("d", "k2 k1", {{"key", "k3"}});
  doc.done();
  // The argument is split at white space, repeated tokens count once, and the result comes in
  // document order whatever the order of the tokens. A node-set contributes the tokens of each of
  // its nodes: d gives k2 and k1, b's other gives k1, so a and b are selected. In the last case
  // only a has a ref, and an empty node-set selects nothing.
  const Case cases[] = {
      {"id('k1')", "[a]"},  // its value with its spaces collapsed; the first of two
      {"id(' k3\tk1  k2 k3 ')", "[a b d]"},
      {"id(//a/@ref)", "[a d]"},
      {"id(//d | //b/@other)", "[a b]"},  // each node's tokens
      {"id(//@other)", "[a]"},
      {"id('k1 k2')/@key", "[@key @key]"},
      {"id('')", "[]"},
      {"id('other')", "[]"},
      {"id(//none)", "[]"},
      {"count(//*[id(@ref)])", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(run(doc, c.expression), c.expected);
  }
}

TEST(NumberText, ConversionsBothWays) {
  // The largest double is about 1.8e308, so it takes 309 digits when written out without an
  // exponent.
  EXPECT_EQ(numberToString(std::numeric_limits<double>::max()).size(), 309u);
  EXPECT_EQ(numberToString(std::numeric_limits<double>::denorm_min()).substr(0, 6), "0.0000");
  EXPECT_EQ(numberToString(-0.0), "0");
  EXPECT_EQ(numberToString(123456789012345680.0), "123456789012345680");
  EXPECT_EQ(numberToString(1e21), "1000000000000000000000");
  // Tested by its sign bit, because -0 and 0 compare equal.
  EXPECT_TRUE(std::signbit(stringToNumber("-0")));
  EXPECT_EQ(stringToNumber("\t\r\n 7 \n"), 7);
  // 1e-401 is below the smallest double and becomes 0; 1e400 in the next case is above the largest
  // and becomes infinity. Neither is NaN, since both texts are well-formed numbers.
  EXPECT_EQ(stringToNumber("0." + std::string(400, '0') + "1"), 0);
  EXPECT_EQ(stringToNumber("1" + std::string(400, '0')), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(stringToNumber("1..2")));
  // The literal is split because a hexadecimal escape takes in all the hex digits after it, so a 1
  // directly behind \xA0 would become part of the escape.
  EXPECT_TRUE(
      std::isnan(stringToNumber("\xC2\xA0"
                                "1")));  // no-break space is not XML's
}

}  // namespace
}  // namespace kx::tool::xpath::test
