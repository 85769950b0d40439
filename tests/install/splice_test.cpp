// Edits made in the file's own bytes: for each action, documents with what
// the tree does not hold (comments, a DOCTYPE with entities, processing
// instructions, CDATA, single quotes, references, tabs, CRLF line ends,
// multi-line tags and texts, mixed content, CMTNODE, other encodings) and
// the exact bytes each edit writes. Whatever it does not name stays.
#include "harness.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;

class InstalledSplice : public Installed {};

std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += {c, '\0'};
  return out;
}

struct Case {
  const char *what;
  std::string input;
  std::vector<std::string> args;  // after the command's FILE
  std::string output;
};

const std::string kDecl = "<?xml version=\"1.0\"?>\n";

TEST_F(InstalledSplice, EachActionWritesExactlyTheseBytes) {
  const std::string doctype = kDecl +
                              "<!DOCTYPE r [\n  <!ENTITY who \"me\">\n]>\n<!-- top -->\n<r>\n  <a "
                              "x='1'>&who; &amp; &#233;</a>\n</r>\n";
  const Case cases[] = {
      {"set a single-quoted value, the DOCTYPE and references kept",
       doctype,
       {"set", "//a/@x", "2"},
       kDecl + "<!DOCTYPE r [\n  <!ENTITY who \"me\">\n]>\n<!-- top -->\n<r>\n  <a x='2'>&who; "
               "&amp; &#233;</a>\n</r>\n"},
      {"a value holding the quote switches quotes",
       doctype,
       {"set", "//a/@x", "it's"},
       kDecl + "<!DOCTYPE r [\n  <!ENTITY who \"me\">\n]>\n<!-- top -->\n<r>\n  <a "
               "x=\"it's\">&who; &amp; &#233;</a>\n</r>\n"},
      {"a new attribute after the last one, in a multi-line tag",
       kDecl + "<r>\n  <a\n    x=\"1\"\n    y=\"2\"/>\n</r>\n",
       {"set", "//a/@z", "3"},
       kDecl + "<r>\n  <a\n    x=\"1\"\n    y=\"2\" z=\"3\"/>\n</r>\n"},
      {"text between its blanks, over lines",
       kDecl + "<r>\n\t<n>\n\t\t5\n\t</n>\n</r>\n",
       {"set", "//n", "10"},
       kDecl + "<r>\n\t<n>\n\t\t10\n\t</n>\n</r>\n"},
      {"a CDATA section replaced whole, as CDATA where it must",
       kDecl + "<r><s><![CDATA[a<b]]></s></r>\n",
       {"set", "//s", "x < y"},
       kDecl + "<r><s><![CDATA[x < y]]></s></r>\n"},
      {"a comment inside another value of the element stays",
       kDecl + "<r><e a=\"x <!-- c --> y\" b=\"1\">t</e></r>\n",
       {"edit", "--set", "//e/@b", "2", "--set", "//e/@n", "v", "--set", "//e", "u"},
       kDecl + "<r><e a=\"x <!-- c --> y\" b=\"2\" n=\"v\">u</e></r>\n"},
      {"--text writes the references",
       kDecl + "<r><s a=\"\">t</s></r>\n",
       {"--text", "set", "//s/@a", "<\"&\">"},
       kDecl + "<r><s a=\"&lt;&quot;&amp;&quot;>\">t</s></r>\n"},
      {"an empty element takes text",
       kDecl + "<r><e/></r>\n",
       {"set", "//e", "v"},
       kDecl + "<r><e>v</e></r>\n"},
      {"add: indented like the last child, tabs kept, CRLF kept",
       kDecl + "<r>\r\n\t<a/>\r\n\t<!-- c -->\r\n</r>\r\n",
       {"add", "/r", "b", "t"},
       kDecl + "<r>\r\n\t<a/>\r\n\t<!-- c -->\r\n\t<b>t</b>\r\n</r>\r\n"},
      {"add into an empty element: the file's indent step",
       kDecl + "<r>\n  <p>\n    <q/>\n  </p>\n  <e/>\n</r>\n",
       {"add", "//e", "n"},
       kDecl + "<r>\n  <p>\n    <q/>\n  </p>\n  <e>\n    <n/>\n  </e>\n</r>\n"},
      {"add before a sibling",
       kDecl + "<r>\n  <a/>\n  <c/>\n</r>\n",
       {"add", "/r", "b", "", "--before", "//c"},
       kDecl + "<r>\n  <a/>\n  <b/>\n  <c/>\n</r>\n"},
      {"add into mixed content: no line ends go into its text",
       kDecl + "<r>text <i>it</i> more</r>\n",
       {"add", "/r", "b"},
       kDecl + "<r>text <i>it</i> more<b/></r>\n"},
      {"delete an element and its line, a PI beside it kept",
       kDecl + "<r>\n  <a/>\n  <?pi x?>\n  <b/>\n</r>\n",
       {"delete", "//a"},
       kDecl + "<r>\n  <?pi x?>\n  <b/>\n</r>\n"},
      {"delete an attribute and the blanks before it",
       kDecl + "<r>\n  <a x=\"1\"\n     y=\"2\"/>\n</r>\n",
       {"delete", "//a/@y"},
       kDecl + "<r>\n  <a x=\"1\"/>\n</r>\n"},
      {"delete in mixed content keeps the text's blanks",
       kDecl + "<r>a\n  <b/>\nc</r>\n",
       {"delete", "//b"},
       kDecl + "<r>a\n  \nc</r>\n"},
      {"comment out in place, dashes spaced",
       kDecl + "<r>\n  <a>x--y</a>\n</r>\n",
       {"comment", "//a", "old"},
       kDecl + "<r>\n  <!-- old <a>x- -y</a> -->\n</r>\n"},
      {"rename in both tags",
       kDecl + "<r>\n  <a k=\"v\">t</a >\n</r>\n",
       {"rename", "//a", "bb"},
       kDecl + "<r>\n  <bb k=\"v\">t</bb >\n</r>\n"},
      {"an element with CMTNODE in the input is edited as it stands",
       kDecl + "<r><a CMTNODE=\"x\">t</a></r>\n",
       {"set", "//a", "u"},
       kDecl + "<r><a CMTNODE=\"x\">u</a></r>\n"},
      {"edit: an attribute set on the element just added, [last()]",
       kDecl + "<r>\n  <i/>\n  <i/>\n</r>\n",
       {"edit", "--add", "/r", "j", "", "--set", "//j/@n", "1", "--delete", "//i[last()]"},
       kDecl + "<r>\n  <i/>\n  <j n=\"1\"/>\n</r>\n"},
      // Each later path sees the values the earlier sets made: a value
      // changed, an attribute added, a text where there was none.
      {"edit: later paths see the values set before them",
       kDecl + "<r>\n  <i a=\"1\"/>\n  <i a=\"2\"/>\n  <t/>\n</r>\n",
       {"edit", "--set", "//i[@a='1']/@a", "3", "--set", "//i[@a='3']/@b", "4", "--set",
        "//i[@b='4']/@a", "5", "--set", "//t", "v", "--set", "//t[.='v']/@c", "6", "--set",
        "//i[@a='2']/@a", "7"},
       kDecl + "<r>\n  <i a=\"5\" b=\"4\"/>\n  <i a=\"7\"/>\n  <t c=\"6\">v</t>\n</r>\n"},
      {"edit: a declared token list set, read back with its spaces collapsed",
       kDecl + "<!DOCTYPE r [<!ATTLIST e a NMTOKENS #IMPLIED>]>\n<r><e a=\"  x   y \"/></r>\n",
       {"edit", "--set", "//e[@a='x y']/@a", " z ", "--set", "//e[@a='z']/@d", "3"},
       kDecl + "<!DOCTYPE r [<!ATTLIST e a NMTOKENS #IMPLIED>]>\n<r><e a=\" z \" d=\"3\"/></r>\n"},
      {"edit: a namespace declaration set, later paths resolved through it",
       kDecl + "<r xmlns:p=\"urn:a\">\n  <p:i/>\n</r>\n",
       {"edit", "-N", "q=urn:b", "--set", "/r/@xmlns:p", "urn:b", "--set", "//q:i/@k", "1"},
       kDecl + "<r xmlns:p=\"urn:b\">\n  <p:i k=\"1\"/>\n</r>\n"},
      {"ISO-8859-1: new text in it, the rest as it was",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"\xE9\">\xE0</r>\n",
       {"set", "/r/@a", "\xC3\xBC"},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"\xFC\">\xE0</r>\n"},
      {"Shift_JIS: new text in it",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r>\x93\xFA</r>\n",
       {"set", "/r", "\xE6\x9C\xAC"},
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r>\x96\x7B</r>\n"},
      {"UTF-16 with its mark",
       utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r a=\"1\"/>\n"),
       {"set", "/r/@a", "2"},
       utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r a=\"2\"/>\n")},
  };
  const fs::path file = scratch / "doc.xml";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(file, c.input);
    std::vector<std::string> args = c.args;
    const bool options = args[0].starts_with("--");
    args.insert(args.begin() + (options ? 2 : 1), file.string());
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.output);
    // A library the user chose is trusted with nothing the tool's own reader
    // knows: the new text is proven by that library's whole tree, to the same bytes.
    args.insert(args.begin(), {"--library", (kLibDir / "libKestXMLDrv.so").string()});
    const Result chosen = run(tool(args));
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, c.output);
    // An output is well-formed wherever its input was.
    if (result.out == c.output && run({"xmllint", "--noout", file.string()}).status == 0) {
      writeFile(file, result.out);
      EXPECT_EQ(run({"xmllint", "--noout", file.string()}).status, 0) << c.output;
    }
  }
}

// What cannot be edited in place is refused, naming why, and nothing is
// written; a character the file's encoding cannot hold is a usage error.
TEST_F(InstalledSplice, RefusalsNameWhy) {
  struct Refused {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Refused cases[] = {
      {kDecl + "<r><a>t<!-- c -->u</a></r>\n", {"set", "//a", "v"}, 1, "mixes comments"},
      {kDecl + "<r><a><?p?>t</a></r>\n", {"set", "//a", "v"}, 1, "mixes processing instructions"},
      {kDecl + "<r><a><![CDATA[x]]><![CDATA[y]]></a></r>\n",
       {"set", "//a", "v"},
       1,
       "mixes several CDATA sections"},
      {kDecl + "<r><a>t</a></r>\n", {"add", "//a", "b"}, 1, "holds text"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r/>\n",
       {"set", "/r/@a", "\xE2\x82\xAC"},
       2,
       "U+20AC"},
      {kDecl + "<r><a/></r>\n", {"comment", "/r"}, 1, "cannot be commented out"},
      // Start tags the records do not mirror, whatever the edit reads first.
      {kDecl + "<r><a x=\"1\" y/></r>\n",
       {"set", "/r/a/@z", "v"},
       1,
       "reads this element otherwise than it is written"},
      {kDecl + "<!-- c --><r><a><b/></r>\n", {"set", "/r/a/@k", "v"}, 1, "<a> has no end tag"},
      // A comment opener in new text swallows the rest up to a later comment's end
      // when read back: the proof refuses it, naming the action.
      {kDecl + "<r><a>x</a><b/><!-- c --></r>\n",
       {"edit", "--set", "//b/@k", "v", "--set", "//a", "a<!--b"},
       1,
       "the edit 'set //a a<!--b' made in place would not read back as the tree it makes"},
  };
  const fs::path file = scratch / "refused.xml";
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(file, c.input);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, file.string());
    args.push_back("-i");
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(readFile(file), c.input);
  }
}

// A whole-document write keeps the prolog and epilog and refuses, with the
// place, what the tree would lose, unless --lossy.
TEST_F(InstalledSplice, WholeWritesKeepThePrologAndRefuseLosses) {
  const fs::path file = scratch / "whole.xml";
  writeFile(file, kDecl + "<!-- a -->\n<r><b/></r>\n<?after?>\n");
  const Result kept = run(tool({"compact", file.string()}));
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, kUtf8Declaration + "\n<!-- a -->\n<r><b/></r>\n<?after?>\n");
  // A comment of the internal subset is copied with it, not taken for one
  // that swallows markup (the shared MIME database has a hundred).
  const std::string subset = "<!DOCTYPE r [\n<!-- c -->\n<!ELEMENT r ANY>\n]>\n";
  writeFile(file, kDecl + subset + "<r><b/></r>\n");
  const Result withSubset = run(tool({"compact", file.string()}));
  EXPECT_EQ(withSubset.status, 0) << withSubset.err;
  EXPECT_EQ(withSubset.out, kUtf8Declaration + "\n" + subset + "<r><b/></r>\n");
  // A comment before the declaration follows the writer's declaration, and
  // is not taken for one that swallows markup either.
  writeFile(file, "<!-- y -->" + kDecl + "<r><b/></r>\n");
  const Result before = run(tool({"compact", file.string()}));
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, kUtf8Declaration + "\n<!-- y -->\n<r><b/></r>\n");
  struct Lossy {
    std::string input, message;
  };
  const Lossy cases[] = {
      {kDecl + "<r>t<b/></r>\n", ":2:1: element <r> holds text beside child elements"},
      {kDecl + "<r><b CMTNODE=\"\"/></r>\n", ":2:7: an attribute named CMTNODE"},
      {kDecl + "<r><b a=\"<!--\"/><c/><!-- --></r>\n", ":2:17: a comment opener inside"},
  };
  for (const Lossy &c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(file, c.input);
    const Result refused = run(tool({"format", file.string()}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    const Result lossy = run(tool({"--lossy", "format", file.string()}));
    EXPECT_EQ(lossy.status, 0) << lossy.err;
    EXPECT_NE(lossy.err.find("lost: "), std::string::npos) << lossy.err;
  }
}

}  // namespace
