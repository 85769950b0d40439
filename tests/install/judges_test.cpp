// The expressions judged by others: over this machine's real XML files
// (fontconfig, D-Bus, polkit, the MIME database, iso-codes; a file the
// machine lacks is skipped), get prints what `xmlstarlet sel` prints and, for
// what needs no namespace prefix, what `xmllint --xpath` gives.
#include <filesystem>

#include "harness.hpp"

namespace {

using namespace kx::installed;

class InstalledJudges : public Installed {};

bool have(const char *program) {
  return run({"/bin/sh", "-c", std::string("command -v ") + program}).status == 0;
}

struct Judged {
  std::string expression;
  bool nodes;  // a node-set, printed one string-value per line
};

// Prefixed names are for xmlstarlet only: xmllint binds no prefix.
bool prefixFree(const std::string &expression) {
  return expression.find(":") == std::string::npos || expression.find("::") != std::string::npos;
}

void judge(const std::string &file, const std::vector<Judged> &cases) {
  for (const Judged &c : cases) {
    SCOPED_TRACE(file + ": " + c.expression);
    const Result ours = c.nodes ? run(tool({"get", "--text", file, c.expression}))
                                : run(tool({"get", file, c.expression}));
    const Result starlet =
        c.nodes ? run({"xmlstarlet", "sel", "-t", "-m", c.expression, "-v", ".", "-n", file})
                : run({"xmlstarlet", "sel", "-t", "-v", c.expression, "-n", file});
    EXPECT_EQ(ours.out, starlet.out) << ours.err;
    EXPECT_EQ(ours.status, c.nodes && starlet.out.empty() ? 1 : 0) << ours.err;
    if (!prefixFree(c.expression)) continue;
    const std::string scalar = c.nodes ? "count(" + c.expression + ")" : c.expression;
    const Result lint = run({"xmllint", "--nonet", "--xpath", scalar, file});
    const Result counted = run(tool({"get", file, scalar}));
    EXPECT_EQ(counted.out, lint.out) << scalar << ": " << lint.err;
  }
}

TEST_F(InstalledJudges, RealFilesGiveWhatXmlstarletAndXmllintGive) {
  if (!have("xmlstarlet") || !have("xmllint")) GTEST_SKIP() << "xmlstarlet or xmllint missing";
  const std::vector<std::pair<std::string, std::vector<Judged>>> files = {
      {"/etc/fonts/fonts.conf",
       {
           {"//dir", true},
           {"//dir/@prefix", true},
           {"//match/@target", true},
           {"//alias/family", true},
           {"//alias[prefer]/family[1]", true},
           {"//test[@qual='any']/@name", true},
           {"//*[@binding='same']/../family", true},
           {"count(//match)", false},
           {"count(//comment())", false},
           {"count(//text())", false},
           {"count(//*[not(*)])", false},
           {"name(/*)", false},
           {"string(//cachedir[last()])", false},
           {"boolean(//selectfont)", false},
           {"count(//alias/following-sibling::*)", false},
           {"count(//family/preceding::alias)", false},
           {"count(//edit/ancestor::*)", false},
       }},
      {"/usr/share/dbus-1/system.conf",
       {
           {"//policy/@context", true},
           {"//policy/@user", true},
           {"//allow/@*", true},
           {"//deny/@send_destination", true},
           {"//includedir", true},
           {"//include[@ignore_missing='yes']", true},
           {"count(//deny)", false},
           {"string(//type)", false},
           {"count(//policy[@context='default']/*)", false},
           {"normalize-space(//auth)", false},
       }},
      {"/usr/share/dbus-1/session.conf",
       {
           {"//listen", true},
           {"//limit/@name", true},
           {"sum(//limit[@name='max_replies_per_connection'])", false},
       }},
      {"/usr/share/mime/packages/freedesktop.org.xml",
       {
           {"count(//_:mime-type)", false},
           {"//_:mime-type[@type='text/plain']/_:comment[not(@xml:lang)]", true},
           {"//_:mime-type[starts-with(@type, 'image/')][position() < 6]/@type", true},
           {"count(//_:glob)", false},
           {"count(//_:magic//_:match)", false},
           {"//_:mime-type[_:sub-class-of/@type = 'text/plain'][3]/@type", true},
           {"//_:mime-type[count(_:glob) > 5]/@type", true},
           {"count(//_:comment[@xml:lang='de'])", false},
           {"count(//_:comment[lang('pt')])", false},
           {"string((//_:alias)[last()]/@type)", false},
           {"count(//*[local-name() = 'mime-type'])", false},
           {"count(//*[local-name() = 'glob'][contains(@pattern, '.j')])", false},
       }},
      {"/usr/share/xml/iso-codes/iso_3166-1.xml",
       {
           {"//iso_3166_entry[@alpha_2_code='DE']/@name", true},
           {"//iso_3166_entry[contains(@name, 'Island')]/@alpha_3_code", true},
           {"//iso_3166_entry[string-length(@name) > 30]/@alpha_2_code", true},
           {"count(//iso_3166_entry[@numeric_code > 800])", false},
           {"sum(//iso_3166_entry/@numeric_code)", false},
           {"//iso_3166_entry[@numeric_code = 276]/@name", true},
           {"string(//iso_3166_entry[last()]/@name)", false},
           {"count(//iso_3166_entry[@official_name])", false},
           {"translate(//iso_3166_entry[@alpha_2_code='FR']/@name, 'aeiou', 'AEIOU')", false},
           {"substring-before(//iso_3166_entry[1]/@name, 'b')", false},
           {"count(//iso_3166_entry[@alpha_2_code = preceding-sibling::*/@alpha_3_code])", false},
       }},
  };
  std::size_t judged = 0;
  for (const auto &[file, cases] : files) {
    if (!fs::exists(file)) continue;
    judge(file, cases);
    ++judged;
  }
  // polkit: every action file of the machine.
  const fs::path actions = "/usr/share/polkit-1/actions";
  if (fs::is_directory(actions)) {
    for (const auto &entry : fs::directory_iterator(actions)) {
      if (entry.path().extension() != ".policy") continue;
      judge(entry.path().string(), {
                                       {"//action/@id", true},
                                       {"//action/defaults/allow_active", true},
                                       {"//description[not(@xml:lang)]", true},
                                       {"count(//action)", false},
                                       {"count(//message[@xml:lang])", false},
                                       {"string(//vendor)", false},
                                   });
      ++judged;
    }
  }
  if (judged == 0) GTEST_SKIP() << "none of the real files is on this machine";
}

// The internal subset's entities and ID attributes. Each case gives what get
// prints, and which judges agree: xmlstarlet prints '&' and '<' of an
// entity's text as references; xmllint keeps the line ends of an entity's
// text in an attribute value, which XML's normalisation makes spaces, and
// finds no element by a string-value that holds an entity's markup; neither
// reads the documents that are not well-formed.
struct SubsetCase {
  std::string_view document;
  std::string expression;
  bool nodes;  // a node-set, printed one string-value per line (--text)
  std::string printed;
  bool starlet, lint;
};

constexpr std::string_view kDeclared = R"(<?xml version="1.0"?>
<!DOCTYPE r [
<!ATTLIST e key ID #IMPLIED>
<!ATTLIST e key CDATA #IMPLIED>
<!ATTLIST f ref ID #IMPLIED>
<!ATTLIST g n NMTOKENS #IMPLIED>
<!ATTLIST h kind CDATA "def" key ID "hx">
<!ENTITY t "tea&#10;time">
<!ENTITY n "[&t;]">
<!ENTITY m "a<b>bold &amp; <![CDATA[<raw>]]></b>z">
<!ENTITY t "second">
<!ENTITY amp2 "&#38;#38;">
]>
<r><e key="a1">one</e><f ref="b2">two</f><e key="a1">dup</e><e key=" c3 ">spaced</e>
<p>&t;|&n;</p><q v="&t;|&n;|x&#10;y"/><s>&m;<![CDATA[&t;]]></s><u w="&amp2;">&amp2;</u>
<g n=" x  y "/><h/><k xml:id="x9"/></r>
)";

// Not well-formed, or not read by the judges: a self-reference, references
// to no declaration and to an external entity, markup in a value, references that grow
// tenfold at each of nine levels, and many references to a large entity.
std::string undeclared() {
  return R"~(<!DOCTYPE r SYSTEM "none.dtd" [
<!ENTITY a "&b;"><!ENTITY b "&a;"><!ENTITY ext SYSTEM "x.ent"><!ENTITY c "(&nope;)">
<!ENTITY mk "<b/>">
]>
<r><x>&a;|&ext;|&nope;|&c;</x><y v="&c;" w="&mk;|&ext;"/></r>
)~";
}
std::string laughs() {
  std::string doc = "<!DOCTYPE r [\n<!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    doc += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) doc += "&lol" + std::to_string(level - 1) + ";";
    doc += "\">\n";
  }
  return doc + "]>\n<r><a>&lol9;</a><b v=\"&lol9;\">&lol3;</b></r>\n";
}
// Three hundred references to an entity of 60,000 characters: 18 MB in all.
std::string manyLarge() {
  std::string doc =
      "<!DOCTYPE r [<!ENTITY big '" + std::string(60'000, 'x') + "'><!ENTITY small 's'>]>\n<r><a>";
  for (int i = 0; i < 300; ++i) doc += "&big;";
  return doc + "</a><b>&small;</b></r>\n";
}

TEST_F(InstalledJudges, TheInternalSubsetsEntitiesAndIds) {
  const bool judges = have("xmlstarlet") && have("xmllint");
  const std::string others[] = {undeclared(), laughs(), manyLarge()};
  const SubsetCase cases[] = {
      {kDeclared, "string(//p)", false, "tea\ntime|[tea\ntime]\n", true, true},
      {kDeclared, "string(//q/@v)", false, "tea time|[tea time]|x\ny\n", true, false},
      {kDeclared, "count(//q[starts-with(@v, 'tea time|')])", false, "1\n", true, false},
      {kDeclared, "string(//s)", false, "abold & <raw>z&t;\n", false, true},
      {kDeclared, "concat(//u, //u/@w)", false, "&&\n", false, true},
      {kDeclared, "name(//*[. = 'abold & <raw>z&t;'])", false, "s\n", false, false},
      {kDeclared, "id('a1 b2')", true, "one\ntwo\n", true, true},
      {kDeclared, "id('b2 c3')", true, "two\nspaced\n", true, true},
      {kDeclared, "concat('[', //e[3]/@key, '|', //g/@n, ']')", false, "[c3|x y]\n", true, true},
      {kDeclared, "count(id('c3 none')/preceding-sibling::*)", false, "3\n", true, true},
      {kDeclared, "name(id('x9 c3'))", false, "e\n", true, true},
      // In document order: the judges filter id()'s result in the order of its tokens.
      {kDeclared, "name(id('x9 c3')[2])", false, "k\n", false, false},
      // No declared default applies (xmlstarlet applies the internal subset's).
      {kDeclared, "count(//h/@*)", false, "0\n", false, true},
      {kDeclared, "count(id('hx'))", false, "0\n", false, true},
      {others[0], "string(//x)", false, "&a;|&ext;|&nope;|(&nope;)\n", false, false},
      {others[0], "string(//y/@v)", false, "(&nope;)\n", false, false},
      {others[0], "string(//y/@w)", false, "&mk;|&ext;\n", false, false},
      {others[1], "string(//a)", false, "&lol9;\n", false, false},
      {others[1], "string(//b/@v)", false, "&lol9;\n", false, false},
      {others[1], "string-length(//b)", false, "3000\n", false, false},
      {others[2], "string-length(//a)", false, "1500\n", false, false},
      {others[2], "string(//b)", false, "&small;\n", false, false},
  };
  const std::string file = (scratch / "subset.xml").string();
  for (const SubsetCase &c : cases) {
    SCOPED_TRACE(c.expression);
    writeFile(file, c.document);
    const Result ours = c.nodes ? run(tool({"get", "--text", file, c.expression}))
                                : run(tool({"get", file, c.expression}));
    EXPECT_EQ(ours.out, c.printed) << ours.err;
    EXPECT_EQ(ours.status, 0) << ours.err;
    if (!judges) continue;
    if (c.starlet) {
      const Result starlet =
          c.nodes ? run({"xmlstarlet", "sel", "-t", "-m", c.expression, "-v", ".", "-n", file})
                  : run({"xmlstarlet", "sel", "-t", "-v", c.expression, "-n", file});
      EXPECT_EQ(starlet.out, c.printed) << "xmlstarlet";
    }
    if (c.lint) {
      const std::string scalar = c.nodes ? "count(" + c.expression + ")" : c.expression;
      const Result lint = run({"xmllint", "--nonet", "--xpath", scalar, file});
      EXPECT_EQ(lint.out, run(tool({"get", file, scalar})).out) << "xmllint";
    }
  }
}

}  // namespace
