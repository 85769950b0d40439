// One character in and out of UTF-8: every sequence length, the cursor
// rules for broken and overlong sequences, and the terminator.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "units.hpp"

using namespace std::string_literals;
using kxtest::units;

namespace {

TEST(CharToUtf8, EncodesEverySequenceLength) {
  const struct {
    uint32_t cp;
    std::string bytes;
  } cases[] = {
      {0x41, "\x41"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
      {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {0x80000000, "\xFE\x80\x80\x80\x80\x80"},
      {0xFFFFFFFF, "\xFF\xBF\xBF\xBF\xBF\xBF"},
      {0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.cp);
    unsigned char out[8];
    memset(out, 0xAA, sizeof out);
    charToutf8(c.cp, reinterpret_cast<char *>(out));
    const size_t n = c.bytes.size();
    EXPECT_EQ(kxtest::blockUnits(out, n, 1), units(c.bytes));
    EXPECT_EQ(out[n], 0);
    if (n) {
      EXPECT_EQ(out[n + 1], 0xAA);  // nothing written after the terminator
    }
  }
}

// The cursor stops at the byte that breaks a sequence, moves past a whole
// overlong form, and never passes the terminator.
TEST(Utf8ToChar, DecodesAndMovesTheCursor) {
  constexpr uint32_t bad = 0xFFFFFFFF;
  const struct {
    std::string bytes;
    uint32_t value;
    size_t moved;
  } cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF8\x88\x80\x80\x80", 0x200000, 5},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF, 6},
      {"\xED\xA0\x80", 0xD800, 3},        // surrogates keep their form
      {"\xF4\x90\x80\x80", 0x110000, 4},  // so do values past U+10FFFF
      {"\x80", bad, 1},
      {"\xBF"
       "A",
       bad, 1},
      {"\xFE", bad, 1},
      {"\xFF", bad, 1},
      {"\xC3"
       "A",
       bad, 1},
      {"\xE2\x82"
       "A",
       bad, 2},
      {"\xF0\x9F\x98"
       "A",
       bad, 3},
      {"\xC3\xC3\xA9", bad, 1},
      {"\xC0\x80", bad, 2},  // overlong forms are bad as a whole
      {"\xC0\xBC", bad, 2},
      {"\xC1\xBF", bad, 2},
      {"\xE0\x80\x80", bad, 3},
      {"\xE0\x9F\xBF", bad, 3},
      {"\xF0\x8F\xBF\xBF", bad, 4},
      {"\xF8\x87\xBF\xBF\xBF", bad, 5},
      {"\xFC\x83\xBF\xBF\xBF\xBF", bad, 6},
      {"\xE2\x82", bad, 2},  // cut short by the terminator: stops on it
      {"\xFC\x84", bad, 2},
      {"", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(units(c.bytes)));
    auto text = kxtest::heapText(c.bytes);
    const char *cursor = static_cast<const char *>(text.get());
    EXPECT_EQ(utf8Tochar(&cursor), c.value);
    EXPECT_EQ(static_cast<size_t>(cursor - static_cast<const char *>(text.get())), c.moved);
  }
  const char *none = nullptr;
  EXPECT_EQ(utf8Tochar(&none), bad);
  EXPECT_EQ(utf8Tochar(nullptr), bad);
}

// Every value survives a trip through both single-character functions.
TEST(Utf8ToChar, ReadsBackWhatCharToUtf8Wrote) {
  for (uint32_t cp : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x1FFFFFu,
                      0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) {
    char out[8];
    charToutf8(cp, out);
    const char *cursor = out;
    EXPECT_EQ(utf8Tochar(&cursor), cp);
    EXPECT_EQ(*cursor, 0);
  }
}

}  // namespace
