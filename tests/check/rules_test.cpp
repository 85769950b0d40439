// One small document per rule: the verdict, the place (line:column in the
// file's own characters) and the rule named; "" for a well-formed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "check/file.hpp"

namespace {

using namespace std::literals;

// Checks a table of small documents against the fault each should give, or against none. For every
// row faultOf writes the bytes to a scratch file, runs checkFile on it and splits the reported
// line into a place and a remainder, which the test compares with the row. All rows use the same
// file name, so they have to run one after another.
struct Rule {
  // A view made from a plain literal ends at its first zero byte, so the UTF-16 rows need the sv
  // suffix to keep their full length.
  std::string_view document;
  std::string_view place;  // "" when well-formed
  // Written without the parentheses that surround it in the reported message.
  std::string_view rule;
};

// The fault as the tool reports it, after the file's name and its place.
std::optional<std::string> faultOf(std::string_view bytes, std::string &place) {
  const std::filesystem::path file = std::filesystem::path(KESTXML_SCRATCH_DIR) / "rule.xml";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // checkFile opens it. Binary mode keeps line ends and odd bytes as the row gives them.
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  const auto fault = kx::tool::xmlcheck::checkFile(file.string(), "f");
  // On acceptance place is left as the caller passed it.
  if (!fault) return fault;
  // The name "f" and its colon fill the first two positions, so the search starts at 2. For a
  // fault starting "f:1:5: " the colons are found at 3 and 5, the place is the three characters
  // "1:5", and the message starts at 7, past the colon and blank.
  const std::size_t line = fault->find(':', 2), column = fault->find(':', line + 1);
  place = fault->substr(2, column - 2);
  return fault->substr(column + 2);
}

// Columns start at 1 and count characters, not bytes. In the row with x twice, the second x is the
// tenth character, hence 1:10. In the Shift_JIS row four bytes make two characters, so the
// ampersand stands at 48. In the UTF-16 row with a surrogate pair, the pair fills column 4 alone
// and the lone surrogate after it is reported at 5. An undeclared entity is a fault in a document
// without a DTD, but not beside an external subset unless standalone is 'yes'.
constexpr Rule kRules[] = {
    {"<a/>", "", ""},
    {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>", "", ""},
    {"<?xml version=\"1.0\"?>\n<!--c-->\n<?pi x?>\n<a b='&lt;&#x10000;' "
     "c=\"'\"><![CDATA[<&]]></a>\n<!--e-->",
     "", ""},
    {"<a x/>", "1:5", "production [41] Attribute"},
    {"x=1", "1:1", "production [22] prolog"},
    {"", "1:1", "production [1] document"},
    {"<a x='1\"/>", "1:6", "production [10] AttValue"},
    {"<a x='1' x='2'/>", "1:10", "well-formedness constraint: Unique Attribute Names"},
    {"<a x='<'/>", "1:7", "well-formedness constraint: No < in Attribute Values"},
    {"<a>&</a>", "1:4", "production [68] EntityRef"},
    {"<a>&b;</a>", "1:4", "well-formedness constraint: Entity Declared"},
    {"<!DOCTYPE a SYSTEM 'a.dtd'><a>&b;</a>", "", ""},
    {"<?xml version='1.0' standalone='yes'?><!DOCTYPE a SYSTEM 'a.dtd'><a>&b;</a>", "1:69",
     "well-formedness constraint: Entity Declared"},
    {"<a>&#0;</a>", "1:4", "well-formedness constraint: Legal Character"},
    {"<a>\x01</a>", "1:4", "production [2] Char"},
    {"<a>\xE9</a>", "1:4", "Character Encoding in Entities"},
    {"<a></b>", "1:4", "well-formedness constraint: Element Type Match"},
    {"<a>", "1:4", "production [39] element"},
    {"<a/><b/>", "1:5", "production [1] document"},
    {"<a/>text", "1:5", "production [27] Misc"},
    {"<a>]]></a>", "1:4", "production [14] CharData"},
    {"<a><!-- a -- b --></a>", "1:11", "production [15] Comment"},
    {"<a><?xml version='1.0'?></a>", "1:4", "production [17] PITarget"},
    {"<a><?XmL x?></a>", "1:4", "production [17] PITarget"},
    {"<a><![CDATA[x</a>", "1:4", "production [18] CDSect"},
    {"<?xml version='2.0'?><a/>", "1:16", "production [26] VersionNum"},
    {"<?xml version='1.0' encoding='9x'?><a/>", "1:31", "production [81] EncName"},
    {"<?xml version='1.0' standalone='maybe'?><a/>", "1:33", "production [32] SDDecl"},
    {"<?xml version='1.0' encoding='UTF-16'?><a/>", "1:31", "Character Encoding in Entities"},
    {"\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "1:31",
     "Character Encoding in Entities"},
    {"<?xml version='1.0' encoding='no-such-code'?><a/>", "1:31", "Character Encoding in Entities"},
    {"<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</a>", "1:36", "production [43] content"},
    {"<!DOCTYPE a [<!ENTITY e '</a><a>'>]><a>&e;</a>", "1:40", "production [43] content"},
    {"<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]><a>&e;</a>", "1:53",
     "well-formedness constraint: No Recursion"},
    {"<!DOCTYPE a [<!ENTITY e '&#60;'>]><a x='&e;'/>", "1:41",
     "well-formedness constraint: No < in Attribute Values"},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a x='&e;'/>", "1:48",
     "well-formedness constraint: No External Entity References"},
    {"<!DOCTYPE a [<!NOTATION n SYSTEM 'n'><!ENTITY e SYSTEM 'e' NDATA n>]><a>&e;</a>", "1:73",
     "well-formedness constraint: Parsed Entity"},
    {"<!DOCTYPE a [<!ENTITY % p 'x'><!ENTITY e '%p;'>]><a/>", "1:43",
     "well-formedness constraint: PEs in Internal Subset"},
    {"<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"v\">'>%p;]><a>&e;&undeclared;</a>", "", ""},
    {"<!DOCTYPE a [<!ELEMENT a (b|c,d)>]><a/>", "1:30", "production [50] seq"},
    {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", "1:37", "production [51] Mixed"},
    {"<!DOCTYPE a [<!ELEMENT a ((b,c)*|(d?,e+))>]><a/>", "", ""},
    {"<!DOCTYPE a [<!ATTLIST a b WORD #IMPLIED>]><a/>", "1:28", "production [54] AttType"},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA '&u;'>]><a/>", "1:35",
     "well-formedness constraint: Entity Declared"},
    {"<!DOCTYPE a [<!NOTATION n PUBLIC 'a\tb'>]><a/>", "1:36", "production [12] PubidLiteral"},
    {"<!DOCTYPE a [<![INCLUDE[]]>]><a/>", "1:14", "production [28b] intSubset"},
    {"<!DOCTYPE a [ ]><!DOCTYPE a><a/>", "1:17", "production [22] prolog"},
    // Places count characters, CR LF and CR are one line end each.
    {"<a>\r\n\xC3\xA9\xE2\x82\xAC<\r</a>", "2:3", "production [43] content"},
    // Other encodings: their own characters, not the converted ones.
    {"\xFF\xFE<\0a\0>\0\x01\0<\0/\0a\0>\0"sv, "1:4", "production [2] Char"},
    {"<\0a\0>\0\xE9\0&\0"sv, "1:5", "production [68] EntityRef"},
    {"\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE\x00\xD8<\0/\0a\0>\0"sv, "1:5",
     "Character Encoding in Entities"},
    {"<a\xC3>x</a>", "1:3", "Character Encoding in Entities"},
    {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9\xE9&</a>", "1:49",
     "production [68] EntityRef"},
    {"<?xml version='1.0' encoding='US-ASCII'?><a>\xE9</a>", "1:45",
     "Character Encoding in Entities"},
    {"<?xml version='1.0' encoding='windows-1251'?><a>\xC0\xC1<</a>", "1:51",
     "production [43] content"},
    {"<?xml version='1.0' encoding='Shift_JIS'?><a>\x82\xA0\x82\xA0&</a>", "1:48",
     "production [68] EntityRef"},
};

TEST(Rules, OneDocumentPerRule) {
  for (const Rule &rule : kRules) {
    std::string place;
    const auto fault = faultOf(rule.document, place);
    // Adds the document to every failure message in this round, as the fault alone does not say
    // which row it came from.
    SCOPED_TRACE(std::string(rule.document));
    if (rule.place.empty()) {
      // The message is built only when the expectation fails, and then fault holds a value to
      // read.
      EXPECT_FALSE(fault) << *fault;
      continue;
    }
    // Ends the whole test at a wrongly accepted document, because the lines below read the fault's
    // text.
    ASSERT_TRUE(fault) << "accepted";
    EXPECT_EQ(place, rule.place) << *fault;
    // Matching both parentheses compares the whole rule name: a message ending in a longer name
    // that merely finishes with the same words does not pass.
    EXPECT_TRUE(fault->ends_with("(" + std::string(rule.rule) + ")")) << *fault;
  }
}

}  // namespace
