// Pairing end tags with start tags by name: which waiting element an end
// tag closes, with and without same-name nesting, and what a detached
// start tag does to the count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "parse/name_matcher.hpp"

namespace kx {
namespace {

using Unit = unsigned char;

Span<Unit> name(const char *s) {
  const auto *b = reinterpret_cast<const Unit *>(s);
  return {b, b + strlen(s)};
}

// Two start tags of one name wait, at depths 0 and 1; three end tags come.
TEST(NameMatcher, WhichWaitingStartTagAnEndTagCloses) {
  struct Case {
    bool nest;
    int32_t closes[3];
  } cases[] = {
      {true, {1, 0, kNone}},       // the latest first; once none waits, an end tag is skipped
      {false, {0, kNone, kNone}},  // the first end tag ends them all, at the outermost
  };
  for (const Case &c : cases) {
    NameMatcher<Unit> m(c.nest);
    const int32_t a = m.intern(name("a"));
    ASSERT_NE(m.wait(a, 0), kNone);
    ASSERT_NE(m.wait(a, 1), kNone);
    for (int32_t depth : c.closes) EXPECT_EQ(m.end(a), depth) << "nest " << c.nest;
  }
}

// An element given up keeps its start tag waiting, so the end tag meant for
// it is used up instead of closing the outer element of the same name.
TEST(NameMatcher, DetachedStartTagUsesUpItsEndTag) {
  NameMatcher<Unit> m(true);
  const int32_t a = m.intern(name("a"));
  ASSERT_NE(m.wait(a, 0), kNone);
  const int32_t inner = m.wait(a, 3);
  ASSERT_NE(inner, kNone);
  m.detach(inner);
  EXPECT_EQ(m.end(a), kNone);
  EXPECT_EQ(m.end(a), 0);
}

// Many names, some alike in length and first and last unit (the cache
// key), each must keep its own entry and its own waiting tags.
TEST(NameMatcher, NamesKeepTheirEntriesAcrossCacheCollisionsAndGrowth) {
  NameMatcher<Unit> m(true);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("n" + std::to_string(1000 + i) + "x");
  std::vector<int32_t> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    entries.push_back(m.intern(name(names[i].c_str())));
    ASSERT_NE(entries.back(), kNone);
    ASSERT_NE(m.wait(entries.back(), static_cast<int32_t>(i)), kNone);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(m.find(name(names[i].c_str())), entries[i]) << names[i];
    EXPECT_EQ(m.intern(name(names[i].c_str())), entries[i]) << names[i];
  }
  EXPECT_EQ(m.find(name("n0000x")), kNone);
  for (size_t i = names.size(); i-- > 0;)
    EXPECT_EQ(m.end(entries[i]), static_cast<int32_t>(i)) << names[i];
}

}  // namespace
}  // namespace kx
