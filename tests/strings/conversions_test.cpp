// Building strings of one form from text of another, and widening or
// narrowing plain blocks: the length rules of each builder, full code
// points, '?' for what 8-bit text cannot hold, U+FFFD for bad UTF-8 and no
// character lost next to it. Sources are heap copies of exactly their size.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::Units;
using kxtest::units;

namespace {

enum From { Char8, Utf8, Wide };

// Units holds one number per code unit, so texts of 1-byte and 4-byte units compare and print the
// same way.
struct Text {
  uint32_t tag;
  Units units;
};

// The source block is released on return, so a result that still pointed into it would be caught
// when its text is read. The length is passed on as given, even when it is larger than the source.
kxtest::String build(From from, uint32_t tag, const Units &source, uint64_t length) {
  auto data = kxtest::heapText(source, from == Wide ? 4 : 1);
  switch (from) {
    case Char8:
      return kxtest::String(xmlstringfromchar8(tag, static_cast<const char *>(data.get()), length));
    case Utf8:
      return kxtest::String(xmlstringfromUtf8(tag, static_cast<const char *>(data.get()), length));
    default:
      return kxtest::String(
          xmlstringfromwchar_t(tag, static_cast<const wchar_t *>(data.get()), length));
  }
}

// An empty source has length 0 either way, so the marker does no harm there. A row can't ask for
// an explicit length of 0 on a text that has characters.
constexpr uint64_t kAll = 0;  // the case passes the source's own length

// One character for each UTF-8 length from one to six bytes, 21 bytes in all. 0x200000 is the
// first value that needs five and 0x4000000 the first that needs six.
const std::wstring kSixLengths = {L'A', 0xE9, 0x20AC, 0x1F600, 0x200000, 0x4000000};
const std::string kSixLengthsUtf8 =
    "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80";

TEST(Builders, FollowTheLengthAndEncodingRules) {
  const struct {
    From from;
    Units source;
    uint64_t length;
    uint32_t tag;
    Units expected;
    // Tells a record whose Data is null from one that holds an empty text. An empty source gives
    // null for UTF-8 but a real empty block for wchar_t, and a tag the builder doesn't support
    // also gives a record without data.
    bool noData;
  } cases[] = {
      // 8-bit source
      {Char8, units("abc"s), kAll, XML_ENC_CHAR8, units("abc"s), false},
      {Char8, units("abcdef"s), 3, XML_ENC_CHAR8, units("abc"s), false},
      {Char8, units("ab"s), 10, XML_ENC_CHAR8, units("ab"s), false},
      {Char8, units("\x41\xE9"s), kAll, XML_ENC_UTF8, units("\x41\xC3\xA9"s), false},
      {Char8, units("\x7F\x80\xFF"s), kAll, XML_ENC_UTF8, units("\x7F\xC2\x80\xC3\xBF"s), false},
      {Char8, units("abcdef"s), 2, XML_ENC_UTF8, units("ab"s), false},
      {Char8, units("ab"s), 10, XML_ENC_UTF8, units("ab"s), false},  // stops at the terminator
      {Char8, units(""s), 0, XML_ENC_UTF8, {}, true},
      {Char8, units("A\xE9\xFF"s), 1, XML_ENC_WCHAR, units(L"A\u00e9\u00ff"s),
       false},  // length unused
      {Char8, units("abc"s), kAll, 9, {}, true},
      {Char8, units("abc"s), kAll, XML_ENC_UTF16, {}, true},
      // wchar_t source
      {Wide, units(kSixLengths), kAll, XML_ENC_UTF8, units(kSixLengthsUtf8), false},
      {Wide, units(L"\xD800"s), kAll, XML_ENC_UTF8, units("\xED\xA0\x80"s), false},
      {Wide, units(L"a\u20acb"s), 2, XML_ENC_UTF8, units("a\xE2\x82\xAC"s), false},
      {Wide, units(L"ab"s), 10, XML_ENC_UTF8, units("ab"s), false},
      {Wide, units(L""s), 0, XML_ENC_UTF8, {}, true},
      {Wide, units(L"A\u0100B"s), kAll, XML_ENC_CHAR8, units("A?B"s), false},
      {Wide, units(L"\u00ff\u0100\u00fe"s), kAll, XML_ENC_CHAR8, units("\xFF?\xFE"s), false},
      {Wide, units(L"\u0141\U0001F600\u00e9"s), kAll, XML_ENC_CHAR8, units("??\xE9"s), false},
      {Wide, units(L"abcdef"s), 3, XML_ENC_CHAR8, units("abcdef"s), false},  // length unused
      {Wide, units(L"abcdef"s), 3, XML_ENC_WCHAR, units(L"abc"s), false},
      {Wide, units(L"ab"s), 10, XML_ENC_WCHAR, units(L"ab"s), false},
      {Wide, units(kSixLengths), kAll, XML_ENC_WCHAR, units(kSixLengths), false},
      {Wide, units(L""s), 0, XML_ENC_WCHAR, {}, false},
      {Wide, units(L"abc"s), kAll, XML_ENC_UTF16, {}, true},
      // UTF-8 source
      {Utf8, units(kSixLengthsUtf8), kAll, XML_ENC_WCHAR, units(kSixLengths), false},
      {Utf8, units("\x41\x80\x42"s), kAll, XML_ENC_WCHAR, units(L"A\uFFFDB"s), false},
      {Utf8, units("\xC3\x41"s), kAll, XML_ENC_WCHAR, units(L"\uFFFDA"s), false},
      {Utf8, units("\x41\xC3"s), kAll, XML_ENC_WCHAR, units(L"A\uFFFD"s), false},
      {Utf8, units("\xE2\x82\x41\xC0\x80\x42"s), kAll, XML_ENC_WCHAR, units(L"\uFFFDA\uFFFDB"s),
       false},
      {Utf8, units("abc"s), 1, XML_ENC_WCHAR, units(L"abc"s), false},  // length unused
      {Utf8, units(""s), 0, XML_ENC_WCHAR, {}, false},
      {Utf8, units("\xC3\xA9"s), kAll, XML_ENC_CHAR8, units("\xE9"s), false},
      {Utf8,
       units("\xC5\x81"
             "a"s),
       kAll, XML_ENC_CHAR8, units("?a"s), false},
      {Utf8, units("\x41\x80\x42\xF0\x9F\x98\x80"s), kAll, XML_ENC_CHAR8, units("A?B?"s), false},
      {Utf8, units("h\xC3\xA9llo"s), 3, XML_ENC_UTF8, units("h\xC3\xA9"s), false},
      {Utf8, units("\x41\x80\x42"s), kAll, XML_ENC_UTF8, units("\x41\x80\x42"s),
       false},  // bytes as they are
      {Utf8, units("ab"s), 10, XML_ENC_UTF8, units("ab"s), false},
      {Utf8, units(""s), 0, XML_ENC_UTF8, {}, true},
      {Utf8, units("abc"s), kAll, 9, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.tag << ": "
                                    << testing::PrintToString(c.source) << " length " << c.length);
    kxtest::String s =
        build(c.from, c.tag, c.source, c.length == kAll ? c.source.size() : c.length);
    ASSERT_NE(s, nullptr);
    // The record carries the requested tag even when it is an unsupported one such as 9.
    EXPECT_EQ(s->Encoding, c.tag);
    if (c.noData) {
      EXPECT_EQ(s->Data, nullptr);
      continue;
    }
    // For an empty expected text this check matters most, because there the block has to exist and
    // hold just its terminator.
    ASSERT_NE(s->Data, nullptr);
    EXPECT_EQ(kxtest::textUnits(s->Data, kxtest::widthOf(c.tag)), c.expected);
  }
}

// UTF-8 is the one source that yields data for this tag; the tables above expect none from 8-bit
// and wchar_t text. The units are four bytes wide, so U+1F600 is a single unit and not a surrogate
// pair.
TEST(Builders, Utf8ToTheUtf16TagGivesWideText) {
  kxtest::String s = build(Utf8, XML_ENC_UTF16,
                           units("\xF0\x9F\x98\x80"
                                 "a"s),
                           5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Encoding, XML_ENC_UTF16);
  EXPECT_EQ(kxtest::textUnits(s->Data, 4), (Units{0x1F600, 'a'}));
}

TEST(Builders, RefuseANullSourceAndTheLargestLength) {
  for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8, XML_ENC_WCHAR, 9u}) {
    for (From from : {Char8, Utf8, Wide}) {
      // With a terminator added this length would wrap round to 0. The whole result is null here,
      // also for tag 9 and for the pairs that otherwise ignore the length, whereas an unsupported
      // tag alone still gives a record.
      EXPECT_EQ(build(from, tag, units("abc"s), UINT64_MAX), nullptr);
    }
    EXPECT_EQ(xmlstringfromchar8(tag, nullptr, 0), nullptr);
    EXPECT_EQ(xmlstringfromUtf8(tag, nullptr, 0), nullptr);
    EXPECT_EQ(xmlstringfromwchar_t(tag, nullptr, 0), nullptr);
  }
}

TEST(Widening, KeepsEveryCharacterOfEachTag) {
  const struct {
    Text from;
    Units expected;
  } cases[] = {
      {{XML_ENC_CHAR8, units("A\xE9\xFF"s)}, {'A', 0xE9, 0xFF}},  // bytes are unsigned
      {{XML_ENC_UTF8, units(kSixLengthsUtf8)}, units(kSixLengths)},
      {{XML_ENC_UTF8, units("\x41\x80\x42"s)}, units(L"A\uFFFDB"s)},
      {{XML_ENC_UTF8, units("\xFD\xBF\xBF\xBF\xBF\xBF"s)}, {0x7FFFFFFF}},
      {{XML_ENC_WCHAR, units(kSixLengths)}, units(kSixLengths)},
      {{XML_ENC_WCHAR, units(L""s)}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.from.units));
    auto data = kxtest::heapText(c.from.units, kxtest::widthOf(c.from.tag));
    XML_STRING s = {c.from.tag, data.get()};
    wchar_t *wide = xmlstringtowchar_t(&s);
    ASSERT_NE(wide, nullptr);
    // Even text that is already wide must come back as a new block, since the result is freed
    // separately from the source.
    EXPECT_NE(static_cast<void *>(wide), s.Data);
    EXPECT_EQ(kxtest::textUnits(wide, 4), c.expected);
    free(wide);
  }
  // The UTF-16 tag is refused here although a builder can produce it, so a string made that way
  // can't be widened by this call.
  XML_STRING noText[] = {{XML_ENC_UTF16, const_cast<wchar_t *>(L"abc")},
                         {9, const_cast<char *>("abc")},
                         {XML_ENC_UTF8, nullptr}};
  for (const XML_STRING &s : noText) EXPECT_EQ(xmlstringtowchar_t(&s), nullptr);
  EXPECT_EQ(xmlstringtowchar_t(nullptr), nullptr);
}

TEST(PlainBlocks, WidenBytesAndNarrowWithAQuestionMark) {
  auto bytes = kxtest::heapText("A\xE9\xFF"s);
  wchar_t *wide = asciiTowchar(static_cast<const char *>(bytes.get()));
  // The byte E9 has to become 0xE9; taken as a signed char it would widen to 0xFFFFFFE9.
  EXPECT_EQ(kxtest::textUnits(wide, 4), (Units{'A', 0xE9, 0xFF}));
  free(wide);

  // The limit lies between 0xFF, which is kept, and 0x100, the first character to become a
  // question mark.
  const struct {
    std::wstring wide;
    std::string narrow;
  } narrowings[] = {
      {L"A\u0100B\u00e9\u0141", "A?B\xE9?"},
      {L"\u00ff\u00fe", "\xFF\xFE"},  // the top of 8-bit text is kept
      {L"\u00ff\u0100", "\xFF?"},
  };
  for (const auto &c : narrowings) {
    auto text = kxtest::heapText(c.wide);
    char *narrow = unicodeToAscii(static_cast<const wchar_t *>(text.get()));
    EXPECT_EQ(kxtest::textUnits(narrow, 1), units(c.narrow))
        << testing::PrintToString(units(c.wide));
    free(narrow);
  }

  EXPECT_EQ(asciiTowchar(nullptr), nullptr);
  EXPECT_EQ(unicodeToAscii(nullptr), nullptr);
}

// A bad sequence anywhere never takes the character after it: every byte
// sequence of up to four bytes from an alphabet of leads, continuations
// and ASCII, followed by 'Z', widens, narrows and re-encodes to text that
// ends in 'Z', one unit per character in every form.
TEST(BadUtf8, NeverSwallowsTheNextCharacter) {
  // There is no zero byte in the list, so a generated text can't end before its Z. The fifteen
  // values make 15 + 225 + 3375 + 50625 = 54240 sequences.
  const unsigned char alphabet[] = {0x41, 0x80, 0xBF, 0xC0, 0xC3, 0xE0, 0xE2, 0xF0,
                                    0xF8, 0xFC, 0xFD, 0xFE, 0xFF, 0x9F, 0x82};
  const size_t n = sizeof alphabet;
  for (size_t length = 1; length <= 4; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= n;
    for (size_t k = 0; k < combinations; ++k) {
      std::string bytes;
      // The bytes are the digits of k in base 15, lowest first. For length 2, k = 17 gives the
      // digits 2 and 1, which are the bytes BF 80.
      for (size_t i = 0, rest = k; i < length; ++i, rest /= n)
        bytes += static_cast<char>(alphabet[rest % n]);
      bytes += 'Z';
      auto data = kxtest::heapText(bytes);
      XML_STRING s = {XML_ENC_UTF8, data.get()};
      wchar_t *wide = xmlstringtowchar_t(&s);
      ASSERT_NE(wide, nullptr);
      const Units w = kxtest::textUnits(wide, 4);
      free(wide);
      ASSERT_FALSE(w.empty());
      ASSERT_EQ(w.back(), uint32_t{'Z'}) << testing::PrintToString(units(bytes));
      // The bound keeps the single-character decoder's failure value, 0xFFFFFFFF, from appearing
      // as text.
      for (uint32_t c : w) ASSERT_LE(c, 0x7FFFFFFFu);

      const char *source = static_cast<const char *>(data.get());
      kxtest::String narrow(xmlstringfromUtf8(XML_ENC_CHAR8, source, bytes.size()));
      ASSERT_NE(narrow, nullptr);
      const Units b = kxtest::textUnits(narrow->Data, 1);
      // Every character narrows to exactly one byte, a question mark where it doesn't fit, so
      // equal counts show that both paths split the bytes at the same places.
      ASSERT_EQ(b.size(), w.size());
      ASSERT_EQ(b.back(), uint32_t{'Z'});

      // Walking with the single-character decoder meets the same characters.
      size_t characters = 0;
      for (const char *cursor = source; *cursor; ++characters) {
        const uint32_t c = utf8Tochar(&cursor);
        // The decoder reports a bad sequence as 0xFFFFFFFF where the widened text has U+FFFD. It
        // moves the cursor itself, past bad sequences too, and that is what ends the loop.
        ASSERT_EQ(c == 0xFFFFFFFF ? 0xFFFD : c, w[characters]);
      }
      // Catches a walk that ends early, which the comparison inside the loop would not notice.
      ASSERT_EQ(characters, w.size());
    }
  }
}

// The ASCII fast paths meet a non-ASCII character at every offset of a
// word and on both sides of it.
TEST(FastPaths, HandleNonAsciiAtEveryOffset) {
  // Lengths 0 to 19 put the first non-ASCII byte at each offset of an 8-byte word at least twice,
  // so the switch is also met after whole words of ASCII.
  for (size_t before = 0; before < 20; ++before) {
    for (size_t after = 0; after < 10; ++after) {
      const std::string ascii(before, 'a'), tail(after, 'b');
      // A good two-byte character is followed at once by a stray continuation byte. With before =
      // 3 and after = 2, the eight source bytes become seven characters in both targets.
      const std::string utf8 = ascii + "\xC3\xA9\x80" + tail;
      const std::wstring wide =
          std::wstring(before, L'a') + L"\u00e9\uFFFD" + std::wstring(after, L'b');
      const std::string narrow = ascii + "\xE9?" + tail;
      auto data = kxtest::heapText(utf8);
      const char *source = static_cast<const char *>(data.get());
      kxtest::String toWide(xmlstringfromUtf8(XML_ENC_WCHAR, source, utf8.size()));
      kxtest::String toNarrow(xmlstringfromUtf8(XML_ENC_CHAR8, source, utf8.size()));
      ASSERT_NE(toWide, nullptr);
      ASSERT_NE(toNarrow, nullptr);
      EXPECT_EQ(kxtest::textUnits(toWide->Data, 4), units(wide));
      EXPECT_EQ(kxtest::textUnits(toNarrow->Data, 1), units(narrow));
    }
  }
}

}  // namespace
