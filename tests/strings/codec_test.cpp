// The transcoding core the engine builds its strings with: UTF-16 sources
// and UTF-8 re-encoded with its bad sequences replaced.
#include <gtest/gtest.h>

#include "text/string_factory.hpp"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::Units;
using kxtest::units;

namespace {

// A high half followed by a low one becomes one character in either byte order: D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Halves in the wrong order or without a partner give
// one U+FFFD each, and an A after a lone half is kept.
TEST(Codec, Utf16SourcesCombinePairsInEitherOrder) {
  const struct {
    std::string bytes;  // after the mark, without the zero unit
    bool bigEndian;
    Units characters;
  } cases[] = {
      {"A\0\xE9\0"s, false, {'A', 0xE9}},
      {"\0A\x20\xAC"s, true, {'A', 0x20AC}},
      {"\x3D\xD8\x00\xDE"s, false, {0x1F600}},
      {"\xD8\x3D\xDE\x00"s, true, {0x1F600}},
      {"\x3D\xD8"
       "A\0"s,
       false,
       {0xFFFD, 'A'}},
      {"\x00\xDE\x3D\xD8"s, false, {0xFFFD, 0xFFFD}},
      {"\x3D\xD8"s, false, {0xFFFD}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(units(c.bytes)));
    auto block = kxtest::heapBlock(units(c.bytes), 1);
    // The span is counted in 16-bit units, hence half the number of bytes.
    const auto source = kx::utf16Span(block.get(), c.bytes.size() / 2, c.bigEndian);
    kxtest::String wide(kx::newString(XML_ENC_WCHAR, source));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(kxtest::textUnits(wide->Data, 4), c.characters);
    kxtest::String utf8(kx::newString(XML_ENC_UTF8, source));
    ASSERT_NE(utf8, nullptr);
    // Widening the UTF-8 result again compares it with the same expected characters, so both
    // target forms share one column.
    wchar_t *back = xmlstringtowchar_t(utf8.get());
    EXPECT_EQ(kxtest::textUnits(back, 4), c.characters);
    free(back);
  }
}

TEST(Codec, Utf8ReencodedReplacesBadSequences) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\x41\x80\x42",
       "A\xEF\xBF\xBD"
       "B"},
      {"\xC0\x80", "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80\xC3", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto &c : cases) {
    auto block = kxtest::heapBlock(units(c.in), 1);
    const auto source = kx::utf8Span(block.get(), c.in.size());
    // The measured size is that of the output without its terminator: 41 80 42 is three bytes, but
    // the replacement takes three by itself, so the answer is 5. C0 80 is replaced as one
    // sequence, not as two.
    EXPECT_EQ(kx::measure(XML_ENC_UTF8, source), c.out.size());
    kxtest::String s(kx::newString(XML_ENC_UTF8, source));
    ASSERT_NE(s, nullptr);
    if (c.out.empty()) {
      EXPECT_EQ(s->Data, nullptr);  // an empty UTF-8 text is a record without data
    } else {
      EXPECT_EQ(kxtest::textUnits(s->Data, 1), units(c.out));
    }
  }
}

}  // namespace
