// Trimming in place, the same table for 8-bit and wchar_t text.
#include <gtest/gtest.h>

#include <string>

#include "KestXMLDrv.h"

namespace {

// Converts char by char, which is enough for the ASCII tables here. A byte from 0x80 up would turn
// into a negative value where char is signed.
std::wstring widen(const std::string &s) { return std::wstring(s.begin(), s.end()); }

TEST(Trims, RemoveRunsOfOneCharacterAtBothEnds) {
  const struct {
    std::string text;
    char c;
    std::string expected;
  } cases[] = {
      {"xxabcxx", 'x', "abc"}, {"xxx", 'x', ""},   {"abc", 'x', "abc"}, {"", 'x', ""},
      {"xax", 'x', "a"},       {"xa", 'x', "a"},   {"ax", 'x', "a"},    {"axa", 'x', "axa"},
      {" a b ", ' ', "a b"},   {"\t\t", '\t', ""},
  };
  for (const auto &c : cases) {
    std::string narrow = c.text;
    strtrim(narrow.data(), c.c);
    // The trim works on the buffer and cannot change the string's own size, so results are
    // compared as C strings up to the new terminator.
    EXPECT_STREQ(narrow.c_str(), c.expected.c_str()) << '"' << c.text << '"';
    std::wstring wide = widen(c.text), other = widen(c.text);
    strtrim_w(wide.data(), static_cast<wchar_t>(c.c));
    EXPECT_STREQ(wide.c_str(), widen(c.expected).c_str());
    // Getting the same pointer back means a leading run is removed by moving the text down, so the
    // caller's pointer stays the start of the text.
    EXPECT_EQ(wcstrim(other.data(), static_cast<wchar_t>(c.c)), other.data());
    EXPECT_STREQ(other.c_str(), widen(c.expected).c_str());
  }
}

// 0xF600 is the low 16 bits of U+1F600, so a comparison cut to 16 bits would trim here by mistake.
TEST(Trims, CompareTheWholeWideUnit) {
  std::wstring text = L"\U0001F600a\U0001F600";
  wcstrim(text.data(), static_cast<wchar_t>(0xF600));
  EXPECT_STREQ(text.c_str(), L"\U0001F600a\U0001F600");
  wcstrim(text.data(), static_cast<wchar_t>(0x1F600));
  EXPECT_STREQ(text.c_str(), L"a");
}

// Each end loses three runs in turn. From the front of " \t \t x" go one space, one tab and one
// space, which leaves "\t x" because the next tab would need a fourth pass.
TEST(Trims, WhiteSpaceIsSpacesThenTabsThenSpaces) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"  \t\t  x  \t  ", "x"}, {" \t \t x", "\t x"},  // only the outer runs go
      {"x \t \t ", "x \t"},     {"x\n ", "x\n"},       // line feeds and returns stay
      {"\r x\r", "\r x\r"},     {"\t \t", ""},        {"   ", ""}, {"a b", "a b"}, {"", ""},
  };
  for (const auto &c : cases) {
    std::string narrow = c.text;
    trimWhiteSpace(narrow.data());
    EXPECT_EQ(std::string(narrow.c_str()), c.expected) << '"' << c.text << '"';
    std::wstring wide = widen(c.text);
    trimWhiteSpace2(wide.data());
    EXPECT_EQ(std::wstring(wide.c_str()), widen(c.expected));
  }
}

TEST(Trims, LeaveNullAlone) {
  strtrim(nullptr, 'x');
  strtrim_w(nullptr, L'x');
  EXPECT_EQ(wcstrim(nullptr, L'x'), nullptr);
  trimWhiteSpace(nullptr);
  trimWhiteSpace2(nullptr);
}

}  // namespace
