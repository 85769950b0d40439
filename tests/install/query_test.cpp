// The installed tool's expressions: get of any XPath expression over the
// samples, values raw or decoded, NUL-separated items, prefixes, the root's
// default namespace as _, and variables.
#include "harness.hpp"

namespace {

using namespace kx::installed;

class InstalledQuery : public ::kx::installed::Installed {
 protected:
  static std::string file(const std::string &name, const std::string &text) {
    const fs::path path = scratch / name;
    writeFile(path, text);
    return path.string();
  }
};

struct Case {
  std::vector<std::string> args;  // after "get"
  std::string out;                // "" with exit 1: nothing matched
};

void runGets(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    std::vector<std::string> args{"get"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const Result result = run(tool(args));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.out.empty() ? 1 : 0) << result.err;
  }
}

TEST_F(InstalledQuery, ExpressionsOverTheSamples) {
  const std::string config = sample("config.xml");
  const std::string notes = sample("firmware-notes.xml");
  runGets({
      {{config, "count(//Dimm)"}, "2\n"},
      {{config, "sum(//Dimm/@size) div 1024"}, "32\n"},
      {{config, "//Option[starts-with(@id, 'Net')]/text()"}, "PXE over IPv4\n"},
      {{config, "(//Option)[last()]/@id"}, "Net0\n"},
      {{config, "//Option/../@timeout"}, "5\n"},
      {{config, "//*[@slot='A1']/following-sibling::*/@slot"}, "B1\n"},
      {{config, "name(//*[@enabled]/..)"}, "Security\n"},
      {{config, "//Boot/@* | //Console/@baud"}, "5\nDisk0\n115200\n"},
      {{config, "concat(//Console/@baud, ' baud')"}, "115200 baud\n"},
      {{config, "string-length(//Console)"}, "16\n"},
      {{config, "//Dimm/@size > 10000"}, "true\n"},
      {{config, "boolean(//Fan)"}, "false\n"},  // a scalar exits 0, whatever it is
      {{config, "count(//Fan)"}, "0\n"},
      {{config, "//Fan"}, ""},
      {{config, "1 div 0"}, "Infinity\n"},
      {{config, "round(-0.5) * 1"}, "0\n"},
      {{config, "translate(//Tpm/@version, '.', '_')"}, "2_0\n"},
      {{config, "//comment()"}, " Platform configuration read by the setup driver at boot. \n"},
      {{config, "/PlatformConfig/Memory"},
       R"~(<Memory><Dimm slot="A1" size="16384"/><Dimm slot="B1" size="16384"/></Memory>)~"
       "\n"},
      {{config, "//Memory/node()[1]"}, "\n    \n"},
      {{config, "--text", "//Boot/Option"}, "Internal SSD\nPXE over IPv4\n"},
      {{notes, "//script/text()"}, "if (retries < 3 && !locked) { flash(\"/fw/boot.bin\"); }\n"},
      {{notes, "count(//comment())"}, "2\n"},
      {{notes, "//component[change/@kind='feature']/@name"}, "Setup\n"},
      {{"--encoding", "wchar", sample("strings-utf16.xml"), "//String[2]/@id"},
       "STR_TEMPERATURE\n"},
  });
}

TEST_F(InstalledQuery, ValuesRawOrDecodedAndItemsApart) {
  const std::string refs = file("refs.xml",
                                "<r a=\"A &amp; B\" b=\"x\ty\"><t>x &lt; y</t>"
                                "<c>x <![CDATA[< y]]> &#x7A;</c><v>a\nb</v><v>c</v></r>");
  runGets({
      {{refs, "//t/text()"}, "x &lt; y\n"},
      {{"--text", refs, "//t/text()"}, "x < y\n"},
      {{refs, "string(//t)"}, "x < y\n"},
      {{refs, "//c/text()"}, "x < y &#x7A;\n"},  // one text node, its pieces as written
      {{"--text", refs, "//c/text()"}, "x < y z\n"},
      {{refs, "count(//c/text())"}, "1\n"},
      {{refs, "//r[@a='A & B']/@a"}, "A &amp; B\n"},
      {{"--text", refs, "//@a"}, "A & B\n"},
      {{"--text", refs, "//@b"}, "x y\n"},  // normalised as for CDATA-type attributes
      {{refs, "//r[@b='x y']/@a"}, "A &amp; B\n"},
      {{"-0", "--text", refs, "//v"}, "a\nb\0c\0"s},
      {{"--null", refs, "count(//v)"}, "2\0"s},
  });
}

// An element of a large document is printed from its own bytes, read on
// their own; of a small one, from the whole tree. Both print what the
// element is in place: names bound above it, comments and CDATA inside,
// references kept, markup the reader takes for text, nested selections.
TEST_F(InstalledQuery, AnElementPrintsAsInPlaceReadFromItsOwnBytesOrTheWholeTree) {
  struct Printed {
    std::string document;
    std::vector<std::string> args;  // the file goes before the last, the expression
    std::string out;
  };
  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>caf\xE9</a></r>";
  const std::string mixed = "<r><a>1<b>2</b></a><a>3<!-- x --></a></r>";
  std::string deep = "<r>";  // too deep to be lifted
  for (int i = 0; i < 300; ++i) deep += "<d xmlns:p='urn:" + std::to_string(i) + "'>";
  deep += "<p:a/>";
  for (int i = 0; i < 300; ++i) deep += "</d>";
  deep += "</r>";
  const std::vector<Printed> cases = {
      {R"(<r xmlns="urn:d" xmlns:p="urn:p"><a><p:b x="1"/></a></r>)",
       {"//_:a"},
       "<a xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:b x=\"1\"/></a>\n"},
      {R"(<r xmlns="urn:d" xmlns:p="urn:p"><a><p:b x="1"/></a></r>)",
       {"--v1", "//p:b"},
       "<p:b xmlns:p=\"urn:p\" x=\"1\"/>\n"},
      // The nearest declaration of a prefix counts, its spelling as written.
      {R"(<r xmlns:p="urn:1"><s xmlns:p = 'urn:2' xmlns:q='q'><p:e q:a="v"/></s></r>)",
       {"-N", "x=urn:2", "//x:e"},
       "<p:e xmlns:p=\"urn:2\" xmlns:q=\"q\" q:a=\"v\"/>\n"},
      {R"(<r xmlns:p="urn:1"><s xmlns:p = 'urn:2' xmlns:q='q'><p:e q:a="v"/></s></r>)",
       {"--encoding", "wchar", "-N", "x=urn:2", "//x:e"},
       "<p:e xmlns:p=\"urn:2\" xmlns:q=\"q\" q:a=\"v\"/>\n"},
      // A comment that ends a declaration's value above it.
      {"<r xmlns=\"urn:d<!-- c -->\" k=\"1\"><s/></r>",
       {"//*[local-name() = 's']"},
       "<s xmlns=\"urn:d\"/>\n"},
      {"<r><a k=\"&amp;&#10;b\nc\">&lt;<![CDATA[<x>]]>&#65;</a><e/></r>",
       {"//a | //e"},
       "<a k=\"&amp;&#10;b\nc\"><![CDATA[&lt;<x>&#65;]]></a>\n<e/>\n"},
      {"<!DOCTYPE r [<!ENTITY e \"v\">]><r><a>&e;<!-- c --></a></r>", {"//a"}, "<a>&e;</a>\n"},
      {"<r><a>x < y <b</a><c/></r>", {"//a"}, "<a><![CDATA[x < y <b]]></a>\n"},
      {"<r><a><a>x</a></a><a/></r>", {"//a"}, "<a><a>x</a></a>\n<a>x</a>\n<a/>\n"},
      {mixed, {"//a | //b"}, "<a><b>2</b></a>\n<b>2</b>\n<a>3</a>\n"},
      {mixed, {"--v1", "//a[2]"}, "<a>3</a>\n"},
      {latin, {"//a"}, "<a>caf\xC3\xA9</a>\n"},
      {deep, {"//*[local-name() = 'a']"}, "<p:a xmlns:p=\"urn:299\"/>\n"},
      {"\xEF\xBB\xBF<r><a>x</a></r>", {"//a"}, "<a>x</a>\n"},
      // A tag reads the mark with the bytes; the places are still behind it.
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><r><a k=\"1\">x</a></r>",
       {"--encoding", "utf8", "//a"},
       "<a k=\"1\">x</a>\n"},
      {"\xEF\xBB\xBF<r><a k=\"1\">x</a></r>",
       {"--encoding", "utf8", "concat(name(/*), //@k)"},
       "r1\n"},
  };
  for (const Printed &c : cases) {
    // The same document, grown by an element of 64 KiB the expression does not select.
    const std::size_t last = c.document.rfind("</");
    const std::string large = c.document.substr(0, last) + "<f>" + std::string(1 << 16, 'x') +
                              "</f>" + c.document.substr(last);
    for (const std::string &text : {c.document, large}) {
      std::vector<std::string> args{"get"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.insert(args.end() - 1, file("printed.xml", text));
      SCOPED_TRACE(testing::PrintToString(args) +
                   (text.size() > c.document.size() ? " large" : ""));
      const Result result = run(tool(args));
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.status, 0) << result.err;
    }
  }
}

TEST_F(InstalledQuery, PrefixesTheRootDefaultAndVariables) {
  const std::string mime = file("mime.xml",
                                "<m xmlns=\"urn:mime\" xmlns:g=\"urn:glob\"><t type=\"a\"/>"
                                "<t type=\"b\"><g:p g:w=\"5\"/></t></m>");
  const std::string config = sample("config.xml");
  runGets({
      {{mime, "//_:t/@type"}, "a\nb\n"},
      {{mime, "//t"}, ""},  // an unprefixed name is in no namespace
      {{"-N", "m=urn:mime", mime, "//m:t[2]/@type"}, "b\n"},
      {{"-N", "_=urn:other", mime, "//_:t"}, ""},
      {{"-N", "x=urn:glob", mime, "//x:p/@x:w"}, "5\n"},
      {{mime, "namespace-uri(/*)"}, "urn:mime\n"},
      {{mime, "count(//_:t[1]/namespace::*)"}, "3\n"},
      {{"--var", "id", "Net0", config, "//Option[@id=$id]/text()"}, "PXE over IPv4\n"},
      {{"--var", "n", "2", config, "//Dimm[position() = $n]/@slot"}, "B1\n"},
      {{"--var", "a", "x", "--var", "b", "y", config, "concat($a, $b)"}, "xy\n"},
  });
  struct Refused {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Refused &c : std::vector<Refused>{
           {{"get", config, "//_:Boot"}, "no namespace is bound to the prefix '_'"},
           {{"get", config, "$nope"}, "no variable is named 'nope'"},
           {{"--var", "1x", "v", "get", config, "1"}, "--var takes NAME VALUE"},
           {{"get", config, "1", "--var", "x"}, "--var x needs a value"},
           {{"-N", "noequals", "get", config, "1"}, "-N takes PREFIX=URI"},
           {{"--text", "format", config}, "--text belongs to get"},
           {{"-0", "list", config}, "-0 belongs to get"},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
