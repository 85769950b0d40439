// The string record: lengths in the unit of each tag, duplicates and
// allocations of exact size, release.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::heapText;
using kxtest::units;

namespace {

TEST(XmlStrLen, CountsInTheUnitOfTheTag) {
  const struct {
    uint32_t tag;
    kxtest::Units text;
    uint64_t length;
  } cases[] = {
      {XML_ENC_UTF8, units("h\xC3\xA9llo"s), 5},   // characters
      {XML_ENC_CHAR8, units("h\xC3\xA9llo"s), 6},  // bytes
      {XML_ENC_WCHAR, units(L"h\u00e9llo\U0001F600"s), 6},
      {XML_ENC_UTF8, units("\xE2"s), 1},  // cut short by the terminator
      {XML_ENC_UTF8,
       units("\x80"
             "A"s),
       2},
      {XML_ENC_UTF8, units("\xF0\x9F\x98\x80\xFD\xBF\xBF\xBF\xBF\xBF"s), 2},
      {XML_ENC_UTF16, units("abc"s), 0},
      {0, units("abc"s), 0},
      {8, units("abc"s), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " " << testing::PrintToString(c.text));
    // The block ends right at the terminator, so a length function that steps past it on a
    // cut-short sequence such as a lone E2 reads outside the heap block.
    auto data = kxtest::heapText(c.text, kxtest::widthOf(c.tag));
    XML_STRING s = {c.tag, data.get()};
    EXPECT_EQ(xmlstrlen(&s), c.length);
  }
  XML_STRING noData = {XML_ENC_WCHAR, nullptr};
  EXPECT_EQ(xmlstrlen(&noData), 0u);
  EXPECT_EQ(xmlstrlen(nullptr), 0u);
}

// A broken sequence still counts. FC announces six bytes, yet with two continuation bytes before
// the terminator it adds 1, and FF FE add 1 each. A, E2 82 AC, B is five bytes and gives 3.
TEST(Utf8Len, CountsLeadBytesAndStopsAtTheTerminator) {
  const struct {
    std::string bytes;
    uint64_t count;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x80"
       "A",
       2},
      {"\xFE", 1},
      {"\xFF\xFE", 2},
      {"\xE2", 1},
      {"\xFC\x80\x80", 1},
      {"A\xE2\x82\xAC"
       "B",
       3},
  };
  for (const auto &c : cases) {
    auto text = heapText(c.bytes);
    EXPECT_EQ(utf8len(static_cast<const char *>(text.get())), c.count)
        << testing::PrintToString(units(c.bytes));
  }
  EXPECT_EQ(utf8len(nullptr), 0u);
}

TEST(XmlStrDupe, CopiesTheTextOfEachTag) {
  const struct {
    uint32_t tag;
    kxtest::Units text;
  } cases[] = {
      {XML_ENC_CHAR8, units("ab\xE9"s)},
      {XML_ENC_UTF8, units("\xF0\x9F\x98\x80"s)},
      {XML_ENC_WCHAR, units(L"x\U0001F600y"s)},
      {XML_ENC_WCHAR, units(L""s)},
  };
  for (const auto &c : cases) {
    const size_t width = kxtest::widthOf(c.tag);
    auto data = heapText(c.text, width);
    XML_STRING s = {c.tag, data.get()};
    kxtest::String copy(xmlstrdupe(&s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Encoding, c.tag);
    // An assertion that stops the test, because the memset below would otherwise overwrite the
    // source through a shared pointer.
    ASSERT_NE(copy->Data, s.Data);
    EXPECT_EQ(kxtest::textUnits(copy->Data, width), c.text);
    // Just one unit is overwritten: the copy of the empty wide text needs to hold no more than its
    // terminator, four bytes. The copy has no reliable terminator afterwards, so from here on only
    // the source is read.
    memset(copy->Data, 'q', width);  // the copy is independent
    EXPECT_EQ(kxtest::textUnits(s.Data, width), c.text);
  }
  // A tag without a text form, or a null Data, still yields a new record with the same tag, but
  // its Data is null. Only a null record gives null back. The literals are not freed, since String
  // owns the copy alone.
  for (XML_STRING s :
       {XML_STRING{XML_ENC_UTF16, const_cast<char *>("abc")},
        XML_STRING{9, const_cast<char *>("abc")}, XML_STRING{XML_ENC_UTF8, nullptr}}) {
    kxtest::String copy(xmlstrdupe(&s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Encoding, s.Encoding);
    EXPECT_EQ(copy->Data, nullptr);
  }
  EXPECT_EQ(xmlstrdupe(nullptr), nullptr);
}

TEST(XmlStringAlloc, GivesZeroedRoomInUnitsOfTheTag) {
  const struct {
    uint32_t tag;
    uint64_t count;
    bool hasData;
  } cases[] = {
      {XML_ENC_CHAR8, 5, true},   {XML_ENC_UTF8, 5, true}, {XML_ENC_WCHAR, 10, true},
      {XML_ENC_UTF16, 10, false}, {7, 10, false},          {0, 10, false},
  };
  for (const auto &c : cases) {
    kxtest::String s(xmlstringalloc(c.tag, c.count));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Encoding, c.tag);
    // Unsupported tags still get a record, so the test for data is separate from the test for the
    // record. Stopping here on a mismatch keeps blockUnits from reading through null.
    ASSERT_EQ(s->Data != nullptr, c.hasData);
    if (!c.hasData) continue;
    const size_t width = kxtest::widthOf(c.tag);
    // Every unit is addressable and zero (a short block trips the sanitizer).
    EXPECT_EQ(kxtest::blockUnits(s->Data, c.count, width), kxtest::Units(c.count, 0));
    EXPECT_EQ(xmlstrlen(s.get()), 0u);
  }
  // Sizes that cannot be met return null instead of a record without data. UINT64_MAX / 2 units of
  // four bytes come to 2^65 - 4 bytes, more than 64 bits can express.
  EXPECT_EQ(xmlstringalloc(XML_ENC_CHAR8, UINT64_MAX), nullptr);
  EXPECT_EQ(xmlstringalloc(XML_ENC_WCHAR, UINT64_MAX / 2), nullptr);
}

// There is nothing to compare here: the test passes when neither call crashes. Tag 9 has no text
// form, so its record arrives with a null Data that the release has to accept.
TEST(XmlStringFree, TakesNullAndRecordsWithoutData) {
  xmlstringfree(nullptr);
  xmlstringfree(xmlstringalloc(9, 4));
}

TEST(SpaceConstants, HoldOneAndFourSpaces) {
  EXPECT_EQ(xmlString1Space.Encoding, XML_ENC_CHAR8);
  EXPECT_STREQ(static_cast<const char *>(xmlString1Space.Data), " ");
  EXPECT_EQ(xmlString4Spaces.Encoding, XML_ENC_CHAR8);
  EXPECT_STREQ(static_cast<const char *>(xmlString4Spaces.Data), "    ");
}

}  // namespace
