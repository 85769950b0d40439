// Preparing a document for the scanner: when the caller's text is read as
// it stands and when a working copy is made, and what the copy holds.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "parse/document_input.hpp"

namespace kx {
namespace {

XML_STRING doc(uint32_t tag, const void *data) { return {tag, const_cast<void *>(data)}; }

std::string bytesOf(const DocumentText &t) {
  return std::string(reinterpret_cast<const char *>(t.bytes), t.length);
}
std::wstring wideOf(const DocumentText &t) { return std::wstring(t.units, t.length); }

TEST(DocumentInput, PlainTextIsReadWhereItStands) {
  const char text[] = "<?xml?><r>\xE9</r>";
  for (uint32_t tag : {uint32_t(XML_ENC_CHAR8), uint32_t(XML_ENC_UTF8)}) {
    DocumentText t;
    if (tag == XML_ENC_UTF8) {
      const char utf8[] = "\xEF\xBB\xBF<r>\xC3\xA9</r>";  // its mark is skipped, not copied
      ASSERT_EQ(prepareDocument(doc(tag, utf8), t), Status::kOk);
      EXPECT_EQ(reinterpret_cast<const char *>(t.bytes), utf8 + 3);
      EXPECT_EQ(bytesOf(t), "<r>\xC3\xA9</r>");
    } else {
      ASSERT_EQ(prepareDocument(doc(tag, text), t), Status::kOk);
      EXPECT_EQ(reinterpret_cast<const char *>(t.bytes),
                text);  // 8-bit text: any byte is a character
      EXPECT_EQ(t.length, strlen(text));
    }
    EXPECT_EQ(t.copy.get(), nullptr);
  }
  const wchar_t wide[] = L"\uFEFF<r>\u3042</r>";
  DocumentText t;
  ASSERT_EQ(prepareDocument(doc(XML_ENC_WCHAR, wide), t), Status::kOk);
  EXPECT_EQ(t.units, wide + 1);
  EXPECT_EQ(t.copy.get(), nullptr);
}

TEST(DocumentInput, CopiesHoldTheTextTheScannerNeeds) {
  {  // bad UTF-8 becomes U+FFFD, in a copy; the caller's text is untouched
    char text[] =
        "<r>a\xFF"
        "b</r>";
    DocumentText t;
    ASSERT_EQ(prepareDocument(doc(XML_ENC_UTF8, text), t), Status::kOk);
    EXPECT_EQ(bytesOf(t),
              "<r>a\xEF\xBF\xBD"
              "b</r>");
    EXPECT_NE(t.copy.get(), nullptr);
    EXPECT_EQ(std::string(text),
              "<r>a\xFF"
              "b</r>");
  }
  {  // comments are removed from a copy
    char text[] = "<r>a<!-- x -->b</r>";
    DocumentText t;
    ASSERT_EQ(prepareDocument(doc(XML_ENC_CHAR8, text), t), Status::kOk);
    EXPECT_EQ(bytesOf(t), "<r>ab</r>");
    EXPECT_EQ(t.bytes[t.length], 0);
    EXPECT_EQ(std::string(text), "<r>a<!-- x -->b</r>");
  }
  for (const size_t size :
       {2000u, 2100u,
        100000u}) {  // a small copy lives in the text object, a large one in pages of its own
    const std::string body(size, 'x');
    const std::string text = "<r>" + body + "<!-- x -->" + body + "</r>";
    DocumentText t;
    ASSERT_EQ(prepareDocument(doc(XML_ENC_CHAR8, text.c_str()), t), Status::kOk) << size;
    EXPECT_EQ(bytesOf(t), "<r>" + body + body + "</r>") << size;
    EXPECT_EQ(t.bytes[t.length], 0) << size;
  }
  for (bool bigEndian : {false, true}) {  // UTF-16 behind its mark is decoded, pairs joined
    const std::u16string units = u"<r>\u00E9\U0001F600</r>";
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    bytes += std::string(2, '\0');
    DocumentText t;
    ASSERT_EQ(prepareDocument(doc(XML_ENC_UTF8, bytes.data()), t), Status::kOk) << bigEndian;
    ASSERT_NE(t.units, nullptr);
    EXPECT_EQ(wideOf(t), L"<r>\u00E9\U0001F600</r>") << bigEndian;
  }
}

// Every unit the removal kept maps to the caller's unit it came from and
// back, re-joined openers included.
TEST(DocumentInput, TheCommentMapMapsKeptUnitsBothWays) {
  for (const char *text : {"<?xml?><r a=\"1<!--c-->2\"><!-- x --><i/><!----></r><!--e-->",
                           "<?xml?><r>x<!<!-<!--c-->-->--<!--d-->></r>", "<?xml?><r/>"}) {
    SCOPED_TRACE(text);
    DocumentText t;
    CommentMap map;
    ASSERT_EQ(prepareDocument(doc(XML_ENC_UTF8, text), t, &map), Status::kOk);
    for (size_t out = 0; out < t.length; ++out) {
      const size_t in = map.source(out);
      EXPECT_EQ(text[in], static_cast<char>(t.bytes[out]));
      EXPECT_EQ(map.output(in), out);
    }
  }
}

TEST(DocumentInput, TextsWithNothingToReadAreInvalid) {
  for (const char *text : {"", "<!-- only a comment -->", "<r><!-- left open </r>"}) {
    DocumentText t;
    EXPECT_EQ(prepareDocument(doc(XML_ENC_CHAR8, text), t), Status::kInvalid) << text;
  }
  DocumentText t;
  EXPECT_EQ(prepareDocument(doc(XML_ENC_WCHAR, L"\uFEFF"), t), Status::kInvalid);
}

// A copy without comments has room for its terminator whatever its size:
// texts of exactly a page or a few, where one unit too few runs off the
// block, are refused for their open comment or copied whole.
TEST(DocumentInput, PageSizedCopiesHoldTheirTerminator) {
  for (const size_t size : {4095u, 4096u, 4097u, 8192u, 65536u, 1u << 20}) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (closed ? " closed" : " open"));
      const std::string tail = closed ? "<!---->" : "<!-- left open";
      std::string text = "<r>" + std::string(size - 3 - tail.size(), 'x') + tail;
      ASSERT_EQ(text.size(), size);
      DocumentText t;
      if (!closed) {
        EXPECT_EQ(prepareDocument(doc(XML_ENC_CHAR8, text.c_str()), t), Status::kInvalid);
        continue;
      }
      ASSERT_EQ(prepareDocument(doc(XML_ENC_CHAR8, text.c_str()), t), Status::kOk);
      EXPECT_EQ(t.length, size - tail.size());
      EXPECT_EQ(t.bytes[t.length], 0);
    }
  }
}

}  // namespace
}  // namespace kx
