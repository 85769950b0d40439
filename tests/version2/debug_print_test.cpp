// The debug listing of version-2 trees.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "KestXMLDrv.h"
#include "tree_build.hpp"
#include "trees.hpp"

namespace {

using kxtest::Tree;

// Compares the listing of version-2 trees with exact text, repeating most checks for each tag in
// kTextTags to show that the stored encoding does not change the output. Trees come from
// kxtest::build and are held by Tree, and captureStdout collects what the printers write. The last
// test switches the character locale, because that decides which characters can be shown.
TEST(DebugPrint, ExampleListingFromEveryEncoding) {
  for (uint32_t tag : kxtest::kTextTags) {
    Tree tree = kxtest::build(kxtest::configExample(), tag);
    EXPECT_EQ(kxtest::captureStdout([&] { internalDebugPrintNode2(tree.get()); }),
              "Name   : config\n"
              "Attributes:\n"
              "    Name   : id\n"
              "    Value  : 1\n"
              "Children:\n"
              "    Name   : name\n"
              "    Content: box\n"
              "    Name   : debug\n")
        << tag;
  }
}

TEST(DebugPrint, PrefixesMissingRecordsEmptyTextsAndDepth) {
  for (uint32_t tag : kxtest::kTextTags) {
    Tree tree = kxtest::build(
        {U"r", U"", {{U"k", U""}}, {{U"a", {}, {}, {{U"b", {}, {}, {{U"c"}}}}}}}, tag);
    // The field is set to null before the string is released, so the tree does not release it
    // again later. The missing value then lists as (null).
    xmlstringfree(std::exchange(tree->Attributes->Value, nullptr));
    // Unlike the version-1 listing, an empty content still gets its line here. Each level adds
    // four spaces after the prefix, so c, three levels below r, stands at twelve.
    EXPECT_EQ(kxtest::captureStdout([&] { debugPrintNodeXml2(tree.get(), L"> "); }),
              "> Name   : r\n"
              "> Content: \n"
              "> Attributes:\n"
              ">     Name   : k\n"
              ">     Value  : (null)\n"
              "> Children:\n"
              ">     Name   : a\n"
              ">     Children:\n"
              ">         Name   : b\n"
              ">         Children:\n"
              ">             Name   : c\n")
        << tag;
    EXPECT_EQ(kxtest::captureStdout([&] { debugPrintAttributesXml2(tree->Attributes, L"\t"); }),
              "\tName   : k\n\tValue  : (null)\n");
    EXPECT_EQ(kxtest::captureStdout([&] {
                debugPrintNodeXml2(nullptr, L"");
                debugPrintNodeXml2(tree.get(), nullptr);
                debugPrintAttributesXml2(nullptr, L"");
                internalDebugPrintNode2(nullptr);
              }),
              "");
  }
}

TEST(DebugPrint, WhatTheLocaleCannotShowIsAQuestionMark) {
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  struct Case {
    const char *locale;
    std::string line;
  };
  for (const Case &c : {Case{"C", "Name   : a??b\n"}, Case{"C.UTF-8",
                                                           "Name   : a\xC3\xA9\xF0\x9F\x98\x80"
                                                           "b\n"}}) {
    // A locale that is not installed makes setlocale return null and change nothing, so its case
    // is skipped.
    if (!setlocale(LC_CTYPE, c.locale)) continue;
    for (uint32_t tag : {XML_ENC_UTF8, XML_ENC_WCHAR}) {
      Tree tree = kxtest::build({U"a\u00e9\U0001F600b"}, tag);
      EXPECT_EQ(kxtest::captureStdout([&] { internalDebugPrintNode2(tree.get()); }), c.line)
          << c.locale;
    }
  }
  setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
