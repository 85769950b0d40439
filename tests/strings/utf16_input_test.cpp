// Documents behind a UTF-16 byte-order mark: narrowed to 8-bit text, one
// '?' for each character that does not fit, a surrogate pair included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KestXMLDrv.h"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::units;

namespace {

TEST(ConvertUtf16, NarrowsDocumentsBehindAMark) {
  const struct {
    std::string document;  // its bytes, up to the zero unit
    std::string narrowed;
  } cases[] = {
      {"\xFF\xFE"
       "A\0B\0\0\0"s,
       "AB"},
      {"\xFE\xFF\0A\0B\0\0"s, "AB"},
      {"\xFF\xFE\0\0"s, ""},
      {"\xFF\xFE\xE9\0\0\0"s, "\xE9"},
      {"\xFF\xFE\x41\x01\0\0"s, "?"},  // U+0141
      {"\xFF\xFE\x3D\xD8\x00\xDE"
       "A\0\0\0"s,
       "?A"},  // a pair is one character
      {"\xFE\xFF\xD8\x3D\xDE\x00\0A\0\0"s, "?A"},
      {"\xFF\xFE\x00\xD8"
       "A\0\0\0"s,
       "?A"},  // a lone surrogate
      {"\xFF\xFE\x00\xDC\x00\xD8\0\0"s, "??"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(units(c.document)));
    auto document = kxtest::heapBlock(units(c.document), 1);  // ends with its zero unit
    uint8_t flag = 0;
    char *text = convertUTF16(static_cast<char *>(document.get()), &flag);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text, document.get());
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(kxtest::textUnits(text, 1), units(c.narrowed));
    free(text);
  }
}

TEST(ConvertUtf16, HandsBackEverythingElse) {
  for (const std::string &bytes :
       {"<?xml"s, "\xEF\xBB\xBF<r/>"s, "\xFF\xFF"s, "\xFE\xFE"s, "\xFF"s, ""s}) {
    auto document = kxtest::heapText(bytes);  // a read past the terminator trips the sanitizer
    uint8_t flag = 0;
    EXPECT_EQ(convertUTF16(static_cast<char *>(document.get()), &flag), document.get());
    EXPECT_EQ(flag, 0);
  }
  char marked[] =
      "\xFF\xFE"
      "A\0\0";
  EXPECT_EQ(convertUTF16(marked, nullptr), marked);  // no flag to say a block is the caller's
  uint8_t flag = 0;
  EXPECT_EQ(convertUTF16(nullptr, &flag), nullptr);
  EXPECT_EQ(flag, 0);
}

TEST(StrLenChar16, CountsToTheFirstZeroUnit) {
  const uint16_t lowByteZero[] = {0x41, 0x0100, 0x4100, 0};
  const uint16_t empty[] = {0};
  EXPECT_EQ(strlen_char16(lowByteZero), 3u);
  EXPECT_EQ(strlen_char16(empty), 0u);
  EXPECT_EQ(strlen_char16(nullptr), 0u);
}

}  // namespace
