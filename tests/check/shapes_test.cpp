// Shapes that break a checker that recurses or repeats work: a million open
// elements, ten million siblings, entities that double at each level, a tag
// with many attributes. Each must be judged, not crash or take quadratic time.
#include <gtest/gtest.h>

#include <string>

#include "check/checker.hpp"

namespace {

using kx::tool::xmlcheck::checkText;

TEST(Shapes, MillionDeepAndTenMillionWide) {
  constexpr std::size_t kDepth = 1'000'000;
  std::string deep;
  for (std::size_t i = 0; i < kDepth; ++i) deep += "<a>";
  for (std::size_t i = 0; i < kDepth; ++i) deep += "</a>";
  EXPECT_FALSE(checkText(deep));
  deep.erase(deep.size() - 4);
  const auto open = checkText(deep);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->offset, deep.size());

  std::string wide = "<r>";
  for (std::size_t i = 0; i < 10'000'000; ++i) wide += "<b/>";
  wide += "</r>";
  EXPECT_FALSE(checkText(wide));
}

TEST(Shapes, NestedEntitiesAreCheckedOnceEach) {
  // Thirty levels of ten references: 10^30 characters if expanded.
  std::string doc = "<!DOCTYPE r [<!ENTITY e0 'ha'>";
  for (int level = 1; level <= 30; ++level) {
    const std::string below = "&e" + std::to_string(level - 1) + ";";
    std::string text;
    for (int i = 0; i < 10; ++i) text += below;
    doc += "<!ENTITY e" + std::to_string(level) + " '" + text + "'>";
  }
  doc += "]><r a='&e30;'>&e30;</r>";
  EXPECT_FALSE(checkText(doc));
  // The same with a '<' at the bottom: refused in the value.
  std::string bad = doc;
  bad.replace(bad.find("'ha'"), 4, "'&#60;'");
  const auto fault = checkText(bad);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->rule.find("No < in Attribute Values"), std::string::npos) << fault->message;
}

TEST(Shapes, ManyAttributesAndADuplicateAtTheEnd) {
  std::string doc = "<r";
  for (int i = 0; i < 200'000; ++i) doc += " a" + std::to_string(i) + "=''";
  EXPECT_FALSE(checkText(doc + "/>"));
  const auto twice = checkText(doc + " a7=''/>");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->offset, doc.size() + 1);
}

TEST(Shapes, DeepContentModel) {
  std::string doc = "<!DOCTYPE r [<!ELEMENT r ";
  for (int i = 0; i < 500'000; ++i) doc += "(";
  doc += "a";
  for (int i = 0; i < 500'000; ++i) doc += ")*";
  EXPECT_FALSE(checkText(doc + ">]><r/>"));
}

}  // namespace

namespace {

// What a whole-document write cares about, as the checker counts it on the way.
TEST(Shapes, WhatAWholeDocumentWriteCaresAbout) {
  struct Case {
    std::string_view document;
    std::size_t comments, instructions;
    bool doubtful;
  };
  constexpr Case kCases[] = {
      {"<!--p--><?p?><a>\n  <b/>\n  <!--c--><?q?><!--d-->\n</a><!--e-->", 2, 1, false},
      {"<a>x<b/></a>", 0, 0, true},
      {"<a><b/>&amp;</a>", 0, 0, true},
      {"<a><b/><![CDATA[ ]]></a>", 0, 0, true},
      {"<a>text</a>", 0, 0, false},
      {"<a CMTNODE='1'/>", 0, 0, true},
      {"<a b='&lt;!--'/>", 0, 0, false},
      {"<a><![CDATA[<!--]]></a>", 0, 0, true},
      {"<?p <!-- ?><a/>", 0, 0, true},
      {"<!DOCTYPE a [<!ENTITY e '<b/>x'><!--c-->]><a>&e;</a>", 0, 0, false},
      {"<!DOCTYPE a [<!ENTITY e ']'>]><a/>", 0, 0, true},
      {"<!DOCTYPE a [<!ENTITY e '&lt;!--'><!ENTITY f '<!--'>]><a/>", 0, 0, true},
  };
  for (const Case &c : kCases) {
    kx::tool::xmlcheck::Shape shape;
    kx::tool::xmlcheck::TextOptions options;
    options.shape = &shape;
    ASSERT_FALSE(checkText(c.document, options)) << c.document;
    EXPECT_EQ(shape.comments, c.comments) << c.document;
    EXPECT_EQ(shape.instructions, c.instructions) << c.document;
    EXPECT_EQ(shape.doubtful, c.doubtful) << c.document;
  }
}

}  // namespace
