// Appending a piece into a new block of a given size, for both unit widths
// from one table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KestXMLDrv.h"
#include "units.hpp"

namespace {

struct Case {
  std::string text, piece;
  uint64_t size;
  std::string expected;
};

const Case kCases[] =
    {
        {"ab", "cd", 5, "abcd"}, {"ab", "cd", 9, "abcd"},
        {"ab", "cd", 4, "abc"},  // too small a size keeps size - 1 units
        {"ab", "cd", 2, "a"},    {"ab", "cd", 1, ""},
        {"", "cd", 3, "cd"},     {"ab", "", 3, "ab"},
};

template <class Unit, class Append>
void check(Append append) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.text + "+" + c.piece + " in " + std::to_string(c.size));
    const size_t width = sizeof(Unit);
    auto *text = static_cast<Unit *>(kxtest::heapText(kxtest::units(c.text), width).release());
    auto piece = kxtest::heapText(kxtest::units(c.piece), width);
    const Unit *old = text;
    append(&text, static_cast<const Unit *>(piece.get()), c.size);
    EXPECT_NE(text, old);  // a new block replaced the old one
    EXPECT_EQ(kxtest::textUnits(text, width), kxtest::units(c.expected));
    free(text);
  }
  // Nothing happens without a text, a piece or room for the terminator.
  Unit *none = nullptr;
  auto piece = kxtest::heapText(kxtest::units(std::string("x")), sizeof(Unit));
  append(&none, static_cast<const Unit *>(piece.get()), 4);
  EXPECT_EQ(none, nullptr);
  auto *text = static_cast<Unit *>(
      kxtest::heapText(kxtest::units(std::string("ab")), sizeof(Unit)).release());
  Unit *const kept = text;
  append(&text, nullptr, 4);
  append(&text, static_cast<const Unit *>(piece.get()), 0);
  EXPECT_EQ(text, kept);
  EXPECT_EQ(kxtest::textUnits(text, sizeof(Unit)), kxtest::units(std::string("ab")));
  free(text);
}

TEST(GrowingAppends, AppendWithinTheSize) {
  check<char>(strAppend_char);
  check<wchar_t>(strAppend_wchar);
}

}  // namespace
