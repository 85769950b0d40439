// An element's text arrives in pieces (split by comments, CDATA sections
// and children), and is trimmed across them: the pieces trimmed together
// must give what the joined text trimmed alone gives, wherever the cuts
// fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse/content_text.hpp"

namespace kx {
namespace {

using Unit = unsigned char;

std::string str(Span<Unit> s) { return std::string(reinterpret_cast<const char *>(s.b), s.size()); }

Span<Unit> spanOf(const std::string &s, size_t from, size_t to) {
  const auto *b = reinterpret_cast<const Unit *>(s.data());
  return {b + from, b + to};
}

TEST(ContentTrim, SingleTextLosesSpacesTabsThenSpacesAtBothEnds) {
  struct Case {
    const char *text, *trimmed;
  } cases[] = {
      {"", ""},       {"a", "a"},          {"  a  ", "a"},     {"\t a \t", "a"},
      {" \t a", "a"}, {"\t \t a", "\t a"}, {"\na\n", "\na\n"}, {" a b ", "a b"},
      {"   ", ""},    {" \t ", ""},
  };
  for (const Case &c : cases) {
    const std::string s = c.text;
    EXPECT_EQ(str(trimSpan(spanOf(s, 0, s.size()))), c.trimmed) << '"' << c.text << '"';
  }
}

TEST(ContentTrim, PiecesTrimAsTheirJoinedText) {
  const char alphabet[] = {' ', '\t', 'a'};
  for (size_t length = 0; length <= 6; ++length) {
    size_t texts = 1;
    for (size_t i = 0; i < length; ++i) texts *= 3;
    for (size_t t = 0; t < texts; ++t) {
      std::string s;
      for (size_t i = 0, v = t; i < length; ++i, v /= 3) s += alphabet[v % 3];
      const std::string expected = str(trimSpan(spanOf(s, 0, s.size())));
      // Every way to cut s into pieces, with an empty piece in front, at
      // the back, both or neither, as the cut-out steps pass them.
      const size_t cuts = length ? size_t(1) << (length - 1) : 1;
      for (size_t mask = 0; mask < cuts; ++mask) {
        for (int ends = 0; ends < 4; ++ends) {
          std::vector<Span<Unit>> pieces;
          if (ends & 1) pieces.push_back(spanOf(s, 0, 0));
          size_t from = 0;
          for (size_t i = 1; i < length; ++i)
            if (mask & (size_t(1) << (i - 1))) {
              pieces.push_back(spanOf(s, from, i));
              from = i;
            }
          if (length) pieces.push_back(spanOf(s, from, length));
          if (ends & 2) pieces.push_back(spanOf(s, length, length));
          size_t first = 0;
          const size_t count = trimPieces(pieces.data(), pieces.size(), &first);
          std::string got;
          for (size_t i = first; i < first + count; ++i) got += str(pieces[i]);
          ASSERT_EQ(got, expected) << '"' << s << "\" cut " << mask << " ends " << ends;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx
