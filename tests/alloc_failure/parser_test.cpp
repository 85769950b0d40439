// The version-2 parser in every encoding, UTF-16 input included, and its
// exported steps, with each allocation failing in turn.
#include <string.h>
#include <wchar.h>

#include <string>

#include <fstream>
#include <iterator>

#include "paths.hpp"
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

const char kDocument[] =
    "<?xml version=\"1.0\"?><!DOCTYPE config><!-- c --><config id=\"1\" q='say \"hi\"'>"
    "<name>box \xC3\xBC</name><debug/><list><item "
    "n=\"1\">x</item><item>y<![CDATA[a<b]]>z</item></list>"
    "<a><a><a>deep</a></a></a>text <?pi x?>after</config>";

std::string utf16(bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char *c = kDocument; *c; ++c) {
    const char unit[2] = {bigEndian ? '\0' : *c, bigEndian ? *c : '\0'};
    out.append(unit, 2);
  }
  return out.append(2, '\0');
}

void expectParseFailsWhole(const XML_STRING &document) {
  size_t nodes = 0;
  exhaust([&](size_t n) {
    XML_NODE2 *root = untouched<XML_NODE2>();
    EFI_STATUS status = EFI_SUCCESS;
    size_t attempts =
        armed(n, [&] { status = XMLParseDocv2(&gParserInternalXML2, &document, &root); });
    if (attempts >= n) {
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
      EXPECT_EQ(root, untouched<XML_NODE2>());
    } else {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_NE(root, nullptr);
      nodes += root != nullptr;
      FreeXMLData2(nullptr, root);
    }
    return attempts;
  });
  EXPECT_EQ(nodes, 1u);
}

TEST(AllocationFailure, ParsingFailsWholeInEveryEncoding) {
  std::wstring wide;
  for (const char *c = kDocument; *c; ++c) wide += wchar_t(static_cast<unsigned char>(*c));
  expectParseFailsWhole({XML_ENC_CHAR8, const_cast<char *>(kDocument)});
  std::string withMark = "\xEF\xBB\xBF" + std::string(kDocument);
  expectParseFailsWhole({XML_ENC_UTF8, withMark.data()});
  expectParseFailsWhole({XML_ENC_WCHAR, wide.data()});
  for (bool bigEndian : {false, true})
    for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8}) {
      std::string units = utf16(bigEndian);
      expectParseFailsWhole({tag, units.data()});
    }
}

// Long start tags that never end make the parser remember where they
// failed (and, where a quote ran into an end tag, watch that name): those
// allocations fail the whole parse like any other, in the version-2 parser,
// the legacy one and the steps.
TEST(AllocationFailure, ParsingLongBrokenTagsFailsWhole) {
  std::string body = "<?xml version=\"1.0\"?><r>";
  for (int i = 0; i < 40; ++i) body += "<a x=\"1\" ";
  body += "><a k=\"<c>\" <b w z=\"></c>\"" + std::string(300, ' ') + " x='</r>";
  expectParseFailsWhole({XML_ENC_UTF8, body.data()});
  std::wstring wide(body.begin(), body.end());
  expectParseFailsWhole({XML_ENC_WCHAR, wide.data()});
  exhaust([&](size_t n) {
    XML_NODE *root = nullptr;
    const size_t attempts = armed(n, [&] { root = internalParseDoc(body.c_str()); });
    EXPECT_EQ(root == nullptr, attempts >= n);
    internalFreeXMLData(root);
    return attempts;
  });
  exhaust([&](size_t n) {
    wchar_t *content = nullptr;
    const size_t attempts = armed(n, [&] { content = getNodeContents2(wide.c_str(), L"r"); });
    EXPECT_EQ(content == nullptr, attempts >= n);
    free(content);
    return attempts;
  });
}

// The bundled samples (a configuration, notes with a DOCTYPE, CDATA and
// comments, a UTF-16 table) through the 8-bit and the UTF-8 door.
TEST(AllocationFailure, ParsingTheSamplesFailsWhole) {
  for (const char *name : {"config.xml", "firmware-notes.xml", "strings-utf16.xml"}) {
    std::ifstream file(std::string(sourceDir()) + "/samples/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    bytes.append(2, '\0');
    for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8}) expectParseFailsWhole({tag, bytes.data()});
  }
}

wchar_t *wideCopy(const char *text) {
  const size_t n = strlen(text);
  auto *block = static_cast<wchar_t *>(calloc(n + 1, sizeof(wchar_t)));
  for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(text[i]);
  return block;
}

std::wstring textOf(const wchar_t *text) { return text ? text : L"(null)"; }

// A step may do without working memory it failed to get, as long as what
// it hands out is the whole result; otherwise it gives NULL.
template <class Step>
void wholeOrNull(Step step) {
  wchar_t *alone = step();
  const std::wstring expected = textOf(alone);
  free(alone);
  exhaust([&](size_t n) {
    wchar_t *result = nullptr;
    size_t attempts = armed(n, [&] { result = step(); });
    if (attempts < n || result) {
      EXPECT_EQ(textOf(result), expected) << "allocation " << n << " failing";
    }
    free(result);
    return attempts;
  });
}

TEST(AllocationFailure, ParserStepsGiveNullOrTheirWholeResult) {
  const char *body = strchr(kDocument, '>') + 1;
  wchar_t *text = wideCopy(body);
  const wchar_t *name = L"config";
  wholeOrNull([&] { return getNodeName2(text); });
  wholeOrNull([&] { return getNodeContents2(text, name); });
  for (uint32_t tag : kTextTags)
    exhaust([&](size_t n) {
      XML_ATTRIBUTE2 *attributes = nullptr;
      size_t attempts = armed(n, [&] { attributes = getNodeAttributes2(text, name, tag); });
      EXPECT_EQ(attributes == nullptr, attempts >= n);
      freeAttributes2(attributes);
      return attempts;
    });
  // The cut gives the content and replaces the text, or changes nothing.
  wchar_t *whole = wideCopy(body);
  wchar_t *cutAlone = getAndCleanNodeContents2(&whole, name);
  const std::wstring content = textOf(cutAlone), rest = textOf(whole);
  free(cutAlone);
  free(whole);
  exhaust([&](size_t n) {
    wchar_t *variable = wideCopy(body);
    wchar_t *before = variable;
    wchar_t *cut = nullptr;
    size_t attempts = armed(n, [&] { cut = getAndCleanNodeContents2(&variable, name); });
    if (cut || attempts < n) {
      EXPECT_EQ(textOf(cut), content);
      EXPECT_EQ(textOf(variable), rest);
    } else {
      EXPECT_EQ(variable, before);
    }
    free(cut);
    free(variable);
    return attempts;
  });
  for (uint32_t tag : kTextTags)
    exhaust([&](size_t n) {
      wchar_t *variable = wideCopy("<a x=\"1\">one<b/></a>mid<c>two</c>tail");
      wchar_t *before = variable;
      XML_NODE2 *list = nullptr;
      size_t attempts = armed(n, [&] { list = getNodeList2(&variable, nullptr, tag); });
      EXPECT_EQ(list == nullptr, attempts >= n);
      if (!list) {
        EXPECT_EQ(variable, before);
      }
      FreeXMLData2(nullptr, list);
      free(variable);
      return attempts;
    });
  free(text);
}

}  // namespace
}  // namespace kxtest
