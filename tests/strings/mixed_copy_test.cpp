// Copying and appending between strings of any two tags. Each case gives
// the whole destination block before and after, so a unit written past the
// terminator, a missing or misplaced terminator, a wrong unit of count or
// size and a read of the source by the wrong width all show; blocks are
// heap copies of exactly their size.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::Units;
using kxtest::units;

namespace {

enum Op { Cat, NCpy, NCat };

struct Case {
  Op op;
  uint32_t destTag;
  Units before;  // the whole destination block
  uint64_t sizeOrCount;
  uint32_t sourceTag;
  Units source;  // its text; terminated on the heap
  Units after;   // the whole destination block
};

void run(const Case &c, bool sourceHasData = true) {
  SCOPED_TRACE(testing::Message() << "op " << c.op << " into tag " << c.destTag << " from tag "
                                  << c.sourceTag << " " << testing::PrintToString(c.source) << " n "
                                  << c.sizeOrCount);
  const size_t width = kxtest::widthOf(c.destTag);
  auto destBlock = kxtest::heapBlock(c.before, width);
  auto sourceBlock = kxtest::heapText(c.source, kxtest::widthOf(c.sourceTag));
  XML_STRING d = {c.destTag, destBlock.get()};
  XML_STRING s = {c.sourceTag, sourceHasData ? sourceBlock.get() : nullptr};
  switch (c.op) {
    case Cat:
      EXPECT_EQ(xmlstrcat(&d, c.sizeOrCount, &s), &d);
      break;
    case NCpy:
      EXPECT_EQ(xmlstrncpy(&d, 0, &s, c.sizeOrCount), 0u);
      break;
    case NCat:
      EXPECT_EQ(xmlstrncat(&d, 0, &s, c.sizeOrCount), &d);
      break;
  }
  EXPECT_EQ(kxtest::blockUnits(d.Data, c.before.size(), width), c.after);
  EXPECT_EQ(kxtest::textUnits(s.Data ? s.Data : sourceBlock.get(), kxtest::widthOf(c.sourceTag)),
            c.source);
}

constexpr uint32_t T1 = XML_ENC_CHAR8, T2 = XML_ENC_UTF8, T4 = XML_ENC_WCHAR;

Units b(const std::string &s) { return units(s); }
Units w(const std::wstring &s) { return units(s); }

TEST(XmlStrCat, AppendsWithinTheSizeOfByteDestinations) {
  const Case cases[] = {
      {Cat, T1, b("abc\0\0\0\0\0"s), 5, T1, b("xyz"s), b("abcx\0\0\0\0"s)},
      {Cat, T1, b("abc\0\0\0\0\0"s), 8, T1, b("xyz"s), b("abcxyz\0\0"s)},
      {Cat, T1, b("abcde\0\0\0"s), 4, T1, b("xyz"s), b("abcde\0\0\0"s)},
      {Cat, T1, b("abc\0zzzz"s), 3, T1, b("xyz"s), b("abc\0zzzz"s)},
      {Cat, T1, b("abc\0zzzz"s), 4, T1, b("xyz"s), b("abc\0zzzz"s)},
      // Between the byte tags the bytes travel as they are.
      {Cat, T1, b("a\0\0\0\0\0"s), 6, T2, b("\xC3\xA9\x80"s), b("a\xC3\xA9\x80\0\0"s)},
      {Cat, T2, b("a\0\0\0"s), 4, T1, b("\xE9\xFF"s), b("a\xE9\xFF\0"s)},
      // From wchar_t the characters are converted; the size counts bytes.
      {Cat, T1, b("a\0\0\0\0\0"s), 6, T4, w(L"\u00e9\u0141b"s), b("a\xE9?b\0\0"s)},
      {Cat, T1, b("a\0\0\0\0\0"s), 3, T4, w(L"\u00e9\u0141b"s), b("a\xE9\0\0\0\0"s)},
      {Cat, T2, b("a\0\0\0\0\0\0\0"s), 8, T4, w(L"\u00e9\u20ac"s), b("a\xC3\xA9\xE2\x82\xAC\0\0"s)},
      // A character that does not fit whole is not begun.
      {Cat, T2, b("a\0\0\0\0\0\0\0"s), 5, T4, w(L"\u00e9\u20ac"s), b("a\xC3\xA9\0\0\0\0\0"s)},
      {Cat, T2, b("a\0zzzzzzz"s), 4, T4, w(L"\U0001F600"s), b("a\0zzzzzzz"s)},
      // Sources without text append nothing.
      {Cat, T1, b("a\0z"s), 3, XML_ENC_UTF16, w(L"bc"s), b("a\0z"s)},
      {Cat, T1, b("a\0z"s), 3, 9, b("bc"s), b("a\0z"s)},
      // A destination without a text form is left alone.
      {Cat, 9, b("a\0z"s), 3, T1, b("bc"s), b("a\0z"s)},
  };
  for (const Case &c : cases) run(c);
  run({Cat, T1, b("a\0z"s), 3, T1, b("bc"s), b("a\0z"s)}, /*sourceHasData=*/false);
}

TEST(XmlStrCat, AppendsTheWholeSourceToWideDestinations) {
  const Case cases[] = {
      {Cat, T4, w(L"a\0\0\0zz"s), 0, T4, w(L"bc"s), w(L"abc\0zz"s)},
      {Cat, T4, w(L"a\0\0\0\0z"s), 1, T1, b("\xE9z\xFF"s), w(L"a\u00e9z\u00ff\0z"s)},
      {Cat, T4, w(L"a\0\0\0\0\0z"s), 0, T2,
       b("\xF0\x9F\x98\x80"
         "A\x80\xC3"s),
       w(L"a\U0001F600A\uFFFD\uFFFD\0z"s)},
  };
  for (const Case &c : cases) run(c);
}

TEST(XmlStrNCpy, CopiesCountUnitsOfTheDestination) {
  const Case cases[] = {
      {NCpy, T1, b("\0\0\0\0\0\0\0\0"s), 3, T1, b("abcdef"s), b("abc\0\0\0\0\0"s)},
      {NCpy, T1, b("zzzzzzz\0"s), 3, T1, b("abcdef"s), b("abczzzz\0"s)},
      {NCpy, T1, b("zzzzzzz\0"s), 5, T1, b("ab"s),
       b("ab\0\0\0zz\0"s)},  // the rest of count is zeroed
      {NCpy, T2, b("zzzzzzz\0"s), 7, T1, b("\xE9\xE9"s), b("\xE9\xE9\0\0\0\0\0\0"s)},
      {NCpy, T4, w(L"zzzzzzz"s), 3, T1,
       b("\xE9"
         "b"s),
       w(L"\u00e9b\0zzzz"s)},
      {NCpy, T4, w(L"zzzzzzz"s), 2, T2,
       b("\xC3\xA9\x80"
         "b"s),
       w(L"\u00e9\uFFFDzzzzz"s)},
      {NCpy, T4, w(L"zzzzzzz"s), 4, T2,
       b("\xF0\x9F\x98\x80"
         "b"s),
       w(L"\U0001F600b\0\0zzz"s)},
      {NCpy, T4, w(L"zzzzzzz"s), 3, T4, w(L"abcdef"s), w(L"abczzzz"s)},
      {NCpy, T1, b("zzzzzzz\0"s), 2, T4, w(L"\u0100xy"s), b("?xzzzzz\0"s)},
      {NCpy, T2, b("zzzzzzz\0"s), 3, T4, w(L"a\u20ac"s), b("a\0\0zzzz\0"s)},
      {NCpy, T2, b("zzzzzzz\0"s), 4, T4, w(L"a\u20ac"s), b("a\xE2\x82\xACzzz\0"s)},
      {NCpy, T1, b("zzzzzzz\0"s), 3, 9, b("abc"s), b("\0\0\0zzzz\0"s)},
  };
  for (const Case &c : cases) run(c);
  run({NCpy, T1, b("zzzzzzz\0"s), 3, T1, b("abc"s), b("\0\0\0zzzz\0"s)}, /*sourceHasData=*/false);
}

TEST(XmlStrNCat, AppendsCountUnitsOfTheDestinationAndATerminator) {
  const Case cases[] = {
      {NCat, T1, b("a\0zzz"s), 2, T1, b("xyz"s), b("axy\0z"s)},
      {NCat, T1, b("a\0zzzz"s), 9, T1, b("xyz"s), b("axyz\0z"s)},
      {NCat, T2, b("a\0zzz"s), 3, T1, b("\xE9\xE9\xE9\xE9"s), b("a\xE9\xE9\xE9\0"s)},
      {NCat, T4, w(L"a\0zzz"s), 2, T2,
       b("\xC3\xA9\xE2\x82\xAC"
         "A"s),
       w(L"a\u00e9\u20ac\0z"s)},
      {NCat, T4, w(L"a\0zzz"s), 9, T1, b("bc"s), w(L"abc\0z"s)},
      {NCat, T4, w(L"a\0zzz"s), 2, T4, w(L"bcd"s), w(L"abc\0z"s)},
      {NCat, T2, b("a\0zzzzzz"s), 4, T4, w(L"\u20ac\u20ac"s), b("a\xE2\x82\xAC\0zzz"s)},
      {NCat, T1, b("a\0zzz"s), 5, T4, w(L"\u0141b"s), b("a?b\0z"s)},
  };
  for (const Case &c : cases) run(c);
  XML_STRING d = xmlString4Spaces;
  auto block = kxtest::heapBlock(b("a\0\0\0\0\0"s), 1);
  XML_STRING a = {T1, block.get()};
  xmlstrncat(&a, 6, &d, 4);
  EXPECT_STREQ(static_cast<char *>(a.Data), "a    ");
}

TEST(MixedCopies, IgnoreMissingStrings) {
  XML_STRING s = {T1, const_cast<char *>("x")};
  XML_STRING noData = {T1, nullptr};
  EXPECT_EQ(xmlstrcat(nullptr, 4, &s), nullptr);
  EXPECT_EQ(xmlstrcat(&noData, 4, &s), &noData);
  EXPECT_EQ(xmlstrncpy(&noData, 4, &s, 4), 0u);
  EXPECT_EQ(xmlstrncat(&noData, 4, nullptr, 4), &noData);
  EXPECT_EQ(noData.Data, nullptr);
}

}  // namespace
