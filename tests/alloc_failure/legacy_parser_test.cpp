// The legacy 8-bit parser and its steps with each allocation failing in turn.
#include <string.h>

#include <string>

#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

// Mixes both quote styles, an empty element, repeated siblings, CDATA inside text, and comments
// before and within the root.
const char kDocument[] =
    "<?xml version=\"1.0\"?><!-- before --><config id=\"1\" q='say'><name>box</name><debug/>"
    "<list><item n=\"1\">x</item><item>y<![CDATA[a<b]]>z</item></list>text <!-- kept --> "
    "after</config>";

TEST(AllocationFailure, LegacyParserGivesNullAndReleasesItsParts) {
  std::string utf16 = "\xFE\xFF";
  // Big-endian form: after the FE FF mark a zero byte precedes each character, so '<' becomes 00
  // 3C. The end takes two zero bytes, as a single one occurs in every unit.
  for (const char *c = kDocument; *c; ++c) utf16 += '\0', utf16 += *c;
  utf16.append(2, '\0');
  for (const char *document : {kDocument, utf16.c_str()})
    exhaust([&](size_t n) {
      XML_NODE *root = nullptr;
      size_t attempts = armed(n, [&] { root = internalParseDoc(document); });
      EXPECT_EQ(root == nullptr, attempts >= n);
      internalFreeXMLData(root);
      return attempts;
    });
  const char *body = strchr(kDocument, '>') + 1;
  exhaust([&](size_t n) {
    char *name = nullptr;
    size_t attempts = armed(n, [&] { name = getNodeName(body); });
    // A name may come back although an allocation failed, but then it must be complete; NULL
    // passes only in a failing run.
    if (attempts < n || name) {
      EXPECT_STREQ(name, "config");
    }
    free(name);
    return attempts;
  });
  exhaust([&](size_t n) {
    XML_ATTRIBUTE *attributes = nullptr;
    size_t attempts = armed(n, [&] { attributes = getNodeAttributes(body, "config"); });
    EXPECT_EQ(attributes == nullptr, attempts >= n);
    internalFreeAttributes(attributes);
    return attempts;
  });
  exhaust([&](size_t n) {
    // Copied before arming, so it is no allocation point. Each run needs a fresh copy because the
    // call gets the pointer's address and may change it.
    char *text = strdup("<a x=\"1\">one<b/></a>mid<c>two</c>tail");
    char *before = text;
    XML_NODE *list = nullptr;
    size_t attempts = armed(n, [&] { list = getNodeList(&text, nullptr); });
    EXPECT_EQ(list == nullptr, attempts >= n);
    if (!list) {
      EXPECT_EQ(text, before);
    }
    internalFreeXMLData(list);
    free(text);
    return attempts;
  });
}

}  // namespace
}  // namespace kxtest
