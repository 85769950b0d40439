// What the checker hands out of an internal subset: each internal general
// entity's text as it reads in content and in an attribute value, and the
// attributes' declared types, with the first declaration binding.
#include <gtest/gtest.h>

#include <string>

#include "check/checker.hpp"

namespace {

using kx::tool::xmlcheck::readSubset;
using kx::tool::xmlcheck::Subset;

// Pieces as one string, a reference as {name}; "-" where the text cannot stand.
std::string shown(const std::optional<std::vector<Subset::Piece>> &pieces) {
  if (!pieces) return "-";
  std::string out;
  for (const Subset::Piece &piece : pieces.value()) {
    out += piece.characters;
    if (!piece.reference.empty()) out += "{" + piece.reference + "}";
  }
  return out;
}

struct Read {
  const char *declarations;
  const char *entity;
  const char *content;  // nullptr: the entity is not handed out
  const char *value;
};

TEST(Subset, EntitiesAsContentAndAsValues) {
  const Read cases[] = {
      // Character references in the literal are replaced when it is declared.
      {"<!ENTITY t 'tea&#10;time'>", "t", "tea\ntime", "tea time"},
      {"<!ENTITY t 'x'><!ENTITY n '[&t;&lt;]'>", "n", "[{t}<]", "[{t}<]"},
      // Markup gives its character data; in a value it cannot stand.
      {"<!ENTITY m \"a<b c='&amp;'>bold &amp; <![CDATA[<raw>]]></b><!--c--><?p i?>z\">", "m",
       "abold & <raw>z", "-"},
      {"<!ENTITY u '<b>'>", "u", "-", "-"},
      {"<!ENTITY u 'a</b>'>", "u", "-", "-"},
      // The replacement text is read again where it is referenced.
      {"<!ENTITY amp2 '&#38;#38;'>", "amp2", "&", "&"},
      // Line ends of the literal are line feeds; a character reference's CR stays.
      {"<!ENTITY l 'a\r\nb\rc&#13;'>", "l", "a\nb\nc\r", "a b c "},
      {"<!ENTITY f 'one'><!ENTITY f 'two'>", "f", "one", "one"},
      {"<!ENTITY x SYSTEM 'x.ent'>", "x", nullptr, nullptr},
      {"<!ENTITY x SYSTEM 'x.ent'><!ENTITY rx '&x;'>", "rx", "{x}", "-"},
      {"<!ENTITY % p \"<!ENTITY viaPe 'v'>\">%p;", "viaPe", "v", "v"},
      // After a parameter entity that was not read, declarations count for nothing.
      {"<!ENTITY % ext SYSTEM 'e.dtd'>%ext;<!ENTITY late 'l'>", "late", nullptr, nullptr},
  };
  for (const Read &c : cases) {
    SCOPED_TRACE(c.declarations);
    Subset subset;
    ASSERT_FALSE(readSubset(std::string("<!DOCTYPE r [") + c.declarations + "]>", subset));
    const auto found = subset.entities.find(c.entity);
    if (!c.content) {
      EXPECT_EQ(found, subset.entities.end());
      continue;
    }
    ASSERT_NE(found, subset.entities.end());
    EXPECT_EQ(shown(found->second.content), c.content);
    EXPECT_EQ(shown(found->second.value), c.value);
  }
}

TEST(Subset, AttributeTypesTheFirstDeclarationBinds) {
  Subset subset;
  ASSERT_FALSE(
      readSubset("<!DOCTYPE r [<!ATTLIST e a ID #IMPLIED b CDATA #IMPLIED c NMTOKENS "
                 "#IMPLIED d (x|y) 'x'>\n<!ATTLIST e a CDATA #IMPLIED b ID #IMPLIED>"
                 "<!ENTITY % ext SYSTEM 'e.dtd'>%ext;<!ATTLIST f a ID #IMPLIED>]><r/>",
                 subset));
  using Type = Subset::Type;
  const std::map<std::string, Type, std::less<>> expected = {
      {"a", Type::Id}, {"b", Type::Cdata}, {"c", Type::Tokens}, {"d", Type::Tokens}};
  EXPECT_EQ(subset.attributes["e"], expected);
  EXPECT_EQ(subset.attributes.count("f"), 0u);
}

TEST(Subset, AFaultySubsetIsReported) {
  Subset subset;
  const auto fault = readSubset("<!DOCTYPE r [<!ENTITY a 'x>]><r/>", subset);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->rule, "production [9] EntityValue");
  EXPECT_TRUE(readSubset("<r/>", subset));
}

}  // namespace
