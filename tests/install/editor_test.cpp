// The installed tool as an editor: paths, get / set / add / delete / list /
// check, documents written back in place, and the manual page.
#include <sys/stat.h>

#include "harness.hpp"

namespace {

using namespace kx::installed;

class InstalledEditor : public Installed {
 protected:
  // A fresh copy of a document in the scratch folder.
  static fs::path copyOf(const std::string &source, const std::string &name) {
    const fs::path copy = scratch / name;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
};

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Nested elements of one name, where document order, positions among
// siblings and matches inside matches are easy to get wrong.
const std::string kNested =
    R"~(<?xml version="1.0"?><r><a n="1"><a n="2"><b/></a><b k="x"/></a><c/><a n="3"><b k='y'/></a></r>)~";

TEST_F(InstalledEditor, PathsSelectWhatTheySay) {
  const fs::path nested = scratch / "nested.xml";
  writeFile(nested, kNested);
  const std::string config = sample("config.xml");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      // A plain name is a child of the document node; //NAME is anywhere.
      {{"get", config, "Memory"}, ""},
      {{"get", config, "//Memory"},
       R"~(<Memory><Dimm slot="A1" size="16384"/><Dimm slot="B1" size="16384"/></Memory>)~"
       "\n"},
      {{"get", config, "/PlatformConfig/Memory/Dimm/@slot"}, "A1\nB1\n"},
      {{"get", config, "/Memory"}, ""},
      {{"get", config, "//Dimm[2]/@slot"}, "B1\n"},
      {{"get", config, "//Option[@id='Net0']/text()"}, "PXE over IPv4\n"},
      {{"get", config, R"~(//Option[@id="Disk0"]/@device)~"},
       "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)\n"},
      {{"get", config, "//*[@enabled]/@mode"}, "user\n"},
      {{"get", config, "/*/*[2]/*[2]"},
       R"~(<Tpm version="2.0" pcrBanks="sha256"/>)~"
       "\n"},
      {{"get", config, "/PlatformConfig/*/@baud"}, "115200\n"},
      {{"get", config, "//Boot//@id"}, "Disk0\nNet0\n"},
      {{"get", config, "//text()[normalize-space()]"},
       "Internal SSD\nPXE over IPv4\nSerial port COM1\n"},
      // The white space between elements is text too.
      {{"get", config, "count(//text())"}, "18\n"},
      {{"get", config, "Boot", "timeout"}, "5\n"},
      {{"get", config, "Dimm[@slot='A1']", "size"}, "16384\n"},
      {{"--v1", "get", config, "//Dimm[@size='16384'][2]/@slot"}, "B1\n"},
      {{"--encoding", "wchar", "get", sample("strings-utf16.xml"),
        "//String[@id='STR_LANGUAGE_JA']/text()"},
       "日本語\n"},
      {{"get", sample("strings-utf16.xml"), "/Strings/String[4]/text()"}, "日本語\n"},
      {{"get", sample("firmware-notes.xml"), "//component[2]/change/@kind"}, "feature\n"},
      // Document order, each element once, positions counted per parent.
      {{"get", nested.string(), "//a/@n"}, "1\n2\n3\n"},
      {{"get", nested.string(), "//a//b/@k"}, "x\ny\n"},
      {{"get", nested.string(), "//a//b"}, "<b/>\n<b k=\"x\"/>\n<b k=\"y\"/>\n"},
      {{"get", nested.string(), "//a[1]/@n"}, "1\n2\n"},
      {{"get", nested.string(), "/r/a[2]/@n"}, "3\n"},
      {{"get", nested.string(), "//a[@n='2']/b"}, "<b/>\n"},
      {{"get", nested.string(), "//b[@k][2]/@k"}, ""},
      {{"get", nested.string(), "//*[@k]/@k"}, "x\ny\n"},
      {{"get", nested.string(), "//@n"}, "1\n2\n3\n"},
      {{"get", nested.string(), "/r/*[3]/@n"}, "3\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.out, c.out);
    if (c.out.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("matches '" + c.args[2] + "'"), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
    }
  }
}

// An element printed alone declares the prefixes (the default one too) that
// it, its attributes and its subtree use and that only an ancestor declares,
// so it reads alone as it read in place; its own declarations are not repeated.
TEST_F(InstalledEditor, GetDeclaresTheNamespacesAnElementUses) {
  const fs::path file = scratch / "namespaces.xml";
  writeFile(file, R"~(<?xml version="1.0"?><r xmlns="urn:d" xmlns:x="urn:x" xmlns:q='a"b'>)~"
                  R"~(<x:a q:k="1" x:m="2" n="3"/><b/><c xmlns="urn:own"/><x:d xmlns:x="urn:x2"/>)~"
                  R"~(<e xml:lang="de"/><f><x:g q:k="1"/><h xmlns:q="urn:q"><q:i/></h></f></r>)~");
  struct Case {
    std::string path, printed;
  };
  const Case cases[] = {
      {"//x:a", R"~(<x:a xmlns:x="urn:x" xmlns:q='a"b' q:k="1" x:m="2" n="3"/>)~"},
      {"//_:b", R"~(<b xmlns="urn:d"/>)~"},
      {"//*[local-name() = 'c']", R"~(<c xmlns="urn:own"/>)~"},
      {"//*[namespace-uri() = 'urn:x2']", R"~(<x:d xmlns:x="urn:x2"/>)~"},
      {"//_:e", R"~(<e xmlns="urn:d" xml:lang="de"/>)~"},
      // What its subtree uses too, unless declared inside it.
      {"//_:f", R"~(<f xmlns="urn:d" xmlns:x="urn:x" xmlns:q='a"b'><x:g q:k="1"/>)~"
                R"~(<h xmlns:q="urn:q"><q:i/></h></f>)~"},
  };
  for (const Case &c : cases) {
    for (const char *encoding : {"auto", "wchar", "char8"}) {
      SCOPED_TRACE(c.path + " " + encoding);
      const Result result = run(tool({"--encoding", encoding, "get", file.string(), c.path}));
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, c.printed + "\n");
    }
  }
}

// A trailing //@a or //text() looks at the elements of the step before it
// too, not only at their descendants.
TEST_F(InstalledEditor, TrailingDescendantStepsIncludeTheElementBefore) {
  const fs::path file = scratch / "trailing.xml";
  writeFile(file, R"~(<?xml version="1.0"?><r><a v="1">top<b v="2">low</b></a></r>)~");
  struct Case {
    std::string path, out;
  };
  for (const Case &c :
       {Case{"/r/a//@v", "1\n2\n"}, Case{"/r/a//text()", "top\nlow\n"}, Case{"//b//@v", "2\n"}}) {
    const Result result = run(tool({"get", file.string(), c.path}));
    EXPECT_EQ(result.status, 0) << c.path << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.path;
  }
}

TEST_F(InstalledEditor, MalformedExpressionsSayWhere) {
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"", "at character 1: expected an expression, found the end"},
      {"//Boot/", "at character 8: expected a node test, found the end"},
      {"/Boot]", "at character 6: expected an operator or the end, found ']'"},
      {"//Boot[", "at character 8: expected an expression, found the end"},
      {"//Dimm[2", "at character 9: expected ']', found the end"},
      {"//Dimm[@slot='A1]", "at character 14: the literal has no closing '"},
      {"/Päd/1x", "at character 7: expected an operator"},
      {"//Dimm[@]", "at character 9: expected a node test, found ']'"},
      {"count(1)", "at character 7: count() needs a node-set"},
      {"//p:Dimm", "at character 3: no namespace is bound to the prefix 'p'"},
      {"//Dimm[nosuch()]", "at character 8: no function is named 'nosuch'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const Result result = run(tool({"get", sample("config.xml"), c.path}));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find("kestxml: malformed expression '" + c.path + "' " + c.message), 0u)
        << result.err;
  }
  // The path, names and values are checked before the file is read.
  const std::string missing = (scratch / "missing.xml").string();
  for (const auto &args : {std::vector<std::string>{"get", missing, "//a["},
                           {"set", missing, "//a/@b", "<"},
                           {"add", missing, "//a", "1b"}}) {
    EXPECT_EQ(run(tool(args)).status, 2) << args[0];
  }
}

// Each edit, written to a file, is the original file with exactly that
// change in its own bytes (its comment, layout and quotes kept), and the
// original tree with exactly that change: its compact form read back is the
// original's with the one piece replaced. Every file written is one xmllint
// accepts. With --compact the whole tree is written instead.
TEST_F(InstalledEditor, EditsChangeOnlyWhatTheyName) {
  const std::string config = sample("config.xml");
  const std::string file = readFile(config);
  const std::string original = run(tool({"compact", config})).out;
  const std::string dimmA1 = R"~(<Dimm slot="A1" size="16384"/>)~";
  const std::string dimmB1 = R"~(<Dimm slot="B1" size="16384"/>)~";
  struct Case {
    std::vector<std::string> args;
    std::string from, to;                    // in the compact tree
    std::string fileFrom = "", fileTo = "";  // in the file, when not the same
  };
  const Case cases[] = {
      {{"set", config, "//Boot/@timeout", "10"}, R"~(timeout="5")~", R"~(timeout="10")~"},
      {{"set", config, "//Dimm[2]/@speed", "3200"},
       dimmB1,
       R"~(<Dimm slot="B1" size="16384" speed="3200"/>)~"},
      {{"set", config, "//Boot/@default", "Net0 &amp; &#8364;"},
       R"~(default="Disk0")~",
       R"~(default="Net0 &amp; &#8364;")~"},
      {{"set", config, "//Tpm/@note", R"~(say "hi")~"},
       R"~(pcrBanks="sha256"/>)~",
       R"~(pcrBanks="sha256" note='say "hi"'/>)~"},
      {{"set", config, "//Console", "Serial port COM2"},
       ">Serial port COM1<",
       ">Serial port COM2<"},
      {{"set", config, "//Option[@id='Net0']/text()", "PXE über IPv6"},
       ">PXE over IPv4<",
       ">PXE über IPv6<"},
      {{"set", config, "//FastBoot", "on"}, "<FastBoot/>", "<FastBoot>on</FastBoot>"},
      {{"add", config, "//Memory", "Dimm"},
       "</Memory>",
       "<Dimm/></Memory>",
       "  </Memory>",
       "    <Dimm/>\n  </Memory>"},
      {{"add", config, "/PlatformConfig/Security", "Fan", "quiet"},
       "</Security>",
       "<Fan>quiet</Fan></Security>",
       "  </Security>",
       "    <Fan>quiet</Fan>\n  </Security>"},
      {{"add", config, "//FastBoot", "Delay", "3"},
       "<FastBoot/>",
       "<FastBoot><Delay>3</Delay></FastBoot>",
       "<FastBoot/>",
       "<FastBoot>\n      <Delay>3</Delay>\n    </FastBoot>"},
      {{"delete", config, "//FastBoot"}, "<FastBoot/>", "", "    <FastBoot/>\n", ""},
      {{"delete", config, "//Security"},
       R"~(<Security><SecureBoot enabled="true" mode="user"/><Tpm version="2.0" pcrBanks="sha256"/></Security>)~",
       "",
       file.substr(file.find("  <Security>"), file.find("  <Console") - file.find("  <Security>")),
       ""},
      {{"delete", config, "//Dimm[1]/@size"}, dimmA1, R"~(<Dimm slot="A1"/>)~"},
      // The lines between the parent's tags stay: its text is white space now.
      {{"delete", config, "//Dimm"},
       "<Memory>" + dimmA1 + dimmB1 + "</Memory>",
       "<Memory>\n</Memory>",
       "    " + dimmA1 + "\n    " + dimmB1 + "\n",
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const fs::path edited = scratch / "edited.xml";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", edited.string()});
    const Result result = run(tool(args));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const Result lint = run({"xmllint", "--noout", edited.string()});
    EXPECT_EQ(lint.status, 0) << lint.err;
    const std::string written = readFile(edited);
    EXPECT_EQ(written, c.fileFrom.empty() ? replaced(file, c.from, c.to)
                                          : replaced(file, c.fileFrom, c.fileTo));
    EXPECT_EQ(run(tool({"compact", edited.string()})).out, replaced(original, c.from, c.to));
    const fs::path copy = copyOf(config, "in-place.xml");
    args = c.args;
    args[1] = copy.string();
    args.push_back("--in-place");
    ASSERT_EQ(run(tool(args)).status, 0);
    EXPECT_EQ(readFile(copy), written);
    args.back() = "--compact";
    args[1] = config;
    const Result whole = run(tool(args));
    EXPECT_EQ(whole.err, "");  // its one comment is in the prolog, which is kept
    // The records' own edit leaves no layout text behind.
    EXPECT_EQ(whole.out,
              replaced(original, c.from,
                       c.args[0] == "delete" && c.args[2] == "//Dimm" ? "<Memory/>" : c.to));
  }
  // Every match is edited.
  const Result both = run(tool({"set", config, "//Option/@boot", "yes"}));
  EXPECT_EQ(run(tool({"get", "-", "//Option/@boot"}), withInput(both.out)).out, "yes\nyes\n");
  // A wide tree takes every character of a value, also beyond 16 bits.
  const Result wide = run(tool(
      {"--encoding", "wchar", "set", sample("strings-utf16.xml"), "//String[4]/@note", "😀 é"}));
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(run(tool({"get", "-", "//String[4]/@note"}), withInput(wide.out)).out, "😀 é\n");
}

// The edits' paths mean what get's expressions mean: from the document
// node, with the root's prefixes, `_` for its default namespace, -N and
// --var; and each action of edit sees the tree as the ones before it left it.
TEST_F(InstalledEditor, EditPathsAreTheExpressionsOfGet) {
  const std::string text = kUtf8Declaration +
                           "\n<r xmlns=\"urn:d\" xmlns:p=\"urn:p\">\n"
                           "  <a k=\"1\">x &amp; y</a>\n"
                           "  <p:b k=\"2\"/>\n"
                           "  <a k=\"3\"/>\n"
                           "</r>\n";
  const fs::path file = scratch / "namespaced.xml";
  writeFile(file, text);
  const std::string doc = file.string();
  struct Case {
    std::vector<std::string> args;
    std::string from, to;  // in the file
  };
  const Case cases[] = {
      {{"set", doc, "//_:a[@k=$k]/@k", "9", "--var", "k", "3"}, "<a k=\"3\"/>", "<a k=\"9\"/>"},
      {{"delete", doc, "//p:b"}, "  <p:b k=\"2\"/>\n", ""},
      {{"-N", "q=urn:p", "rename", doc, "//q:b", "p:c"}, "<p:b k=\"2\"/>", "<p:c k=\"2\"/>"},
      // String-values decoded, as get compares them.
      {{"set", doc, "//_:a[. = 'x & y']/text()", "z"}, ">x &amp; y<", ">z<"},
      {{"delete", doc, "//_:a/@k[. > 1]"}, "<a k=\"3\"/>", "<a/>"},
      {{"delete", doc, "(//*[@k])[last()] | /_:r/p:b/@k"},
       "  <p:b k=\"2\"/>\n  <a k=\"3\"/>\n",
       "  <p:b/>\n"},
      {{"add", doc, "/_:r", "n", "", "--before", "//_:a[2]"},
       "  <a k=\"3\"/>\n",
       "  <n/>\n  <a k=\"3\"/>\n"},
      // The element just added is in the default namespace it inherits.
      {{"edit", doc, "--add", "/_:r", "n", "", "--set", "//_:n/@m", "1", "--rename", "//_:n[@m]",
        "o"},
       "</r>",
       "  <o m=\"1\"/>\n</r>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, replaced(text, c.from, c.to));
  }
  // A bare NAME is the document node's child, as in get: here none.
  for (const std::string path : {"a", "r", "/r"}) {
    const Result result = run(tool({"delete", doc, path}));
    EXPECT_EQ(result.status, 1) << path;
    EXPECT_NE(result.err.find("nothing in " + doc + " matches '" + path + "'"), std::string::npos)
        << result.err;
  }
}

// Text from the command line is decoded by the library, as the document's
// own text is. An overlong five-byte form is one bad sequence: one U+FFFD
// when a query is widened (a value to write with it is refused).
TEST_F(InstalledEditor, CommandLineTextDecodedAsTheLibraryDecodes) {
  const std::string overlong = "\xF8\x80\x80\x80\x80";
  const fs::path file = scratch / "replaced.xml";
  writeFile(
      file,
      R"~(<?xml version="1.0" encoding="UTF-8"?><r><e n="1" a="x�y"/><e n="5" a="x�����y"/></r>)~");
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // a line of the output
  };
  const Case cases[] = {
      {{"--encoding", "wchar", "get", file.string(), "//e[@a='x" + overlong + "y']/@n"}, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(("\n" + result.out).find("\n" + c.expected), std::string::npos) << result.out;
  }
}

// What a command line gives to be written is refused, naming the character
// and its place, unless the written document is well-formed and reads back
// as given: bytes that are not UTF-8, characters XML does not allow or the
// file's encoding cannot hold, references to nothing, names that are no
// names or whose prefix nothing declares.
TEST_F(InstalledEditor, ValuesThatCannotBeWrittenAreRefused) {
  const fs::path dir = scratch / "values";
  fs::create_directories(dir);
  const fs::path file = dir / "doc.xml", latin1 = dir / "latin1.xml";
  writeFile(file, R"~(<?xml version="1.0"?><r xmlns:x="urn:x"><a>t</a><x:b/></r>)~");
  writeFile(latin1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>\xE9</a></r>");
  const std::string doc = file.string(), before = readFile(file), l1Before = readFile(latin1);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // after "kestxml: "
  };
  const Case cases[] = {
      {{"set", doc, "//a/@v", "&foo;"},
       "the attribute value '&foo;' holds &foo;, which is none of the five predefined entities "
       "(&amp; &lt; &gt; &quot; &apos;), at character 1"},
      {{"set", doc, "//a", "x&#0;"},
       "the text 'x&#0;' holds &#0;, a reference to U+0000, which is no XML character, at "
       "character 2"},
      {{"set", doc, "//a/@v", "&#xD800;"}, "holds &#xD800;, a reference to U+D800, which is no"},
      {{"set", doc, "//a/@v", "&#x110000;"}, "a reference to no character"},
      {{"set", doc, "//a", "a\x01"},
       "the text 'a\\x01' holds U+0001, which is no XML character, at character 2"},
      {{"set", doc, "//a/@v", "\x1B[2J"},
       "holds U+001B, which is no XML character, at character 1"},
      {{"set", doc, "//a", "\xEF\xBF\xBE"}, "holds U+FFFE, which is no XML character"},
      {{"set", doc, "//a/@v", "\xEF\xBF\xBF"}, "holds U+FFFF, which is no XML character"},
      {{"set", doc, "//a", "caf\xE9"},
       "the text 'caf\\xE9' holds the byte E9, which is not UTF-8, at character 4"},
      {{"set", doc, "//a/@v", "\xC0\xBC"}, "holds the byte C0, which is not UTF-8"},
      {{"set", doc, "//a/@v", "\xED\xA0\x80"}, "holds the byte ED, which is not UTF-8"},
      {{"add", doc, "//a", "n", "&bogus;"}, "the text '&bogus;' holds &bogus;, which is none"},
      {{"add", doc, "/r",
        "a\xC2\xA0"
        "b"},
       "the element name 'a\xC2\xA0"
       "b' holds U+00A0 '\xC2\xA0', which cannot stand in a name, "
       "at character 2"},
      {{"add", doc, "/r", "\xE3\x80\x80x"},
       "holds U+3000 '\xE3\x80\x80', which cannot begin a name"},
      {{"add", doc, "/r", ".x"}, "holds U+002E '.', which cannot begin a name"},
      {{"add", doc, "/r", "a:b:c"},
       "holds a ':' that does not join a prefix to a name, at character 4"},
      {{"add", doc, "/r", "y:c"},
       "the element name 'y:c' has the prefix y, which no xmlns:y declares where it is put"},
      {{"add", doc, "/r", "xmlns:c"}, "uses the prefix xmlns"},
      {{"-N", "y=urn:y", "set", doc, "//a/@y:v", "1"},
       "has the prefix y, which no xmlns:y declares"},
      {{"comment", doc, "//a", "\xE6\x97\xA5"},
       "the comment text '\xE6\x97\xA5' holds U+65E5 '\xE6\x97\xA5', which a comment's 8-bit "
       "text cannot hold, at character 1"},
      {{"comment", doc, "//a", "\b"}, "the comment text '\\x08' holds U+0008, which is no XML"},
      {{"add", latin1.string(), "/r", "b", "\xE6\x97\xA5"},
       "holds U+65E5 '\xE6\x97\xA5', which ISO-8859-1 cannot hold, at character 1"},
      {{"--encoding", "char8", "add", latin1.string(), "/r", "b", "caf\xC3\xA9"},
       "holds U+00E9 '\xC3\xA9', which an 8-bit reading of a file in ISO-8859-1 cannot hold, at "
       "character 4"},
      {{"add", latin1.string(), "/r", "\xC4\x80"},
       "holds U+0100 '\xC4\x80', which ISO-8859-1 cannot hold"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("-i");
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("kestxml: ")) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(readFile(latin1), l1Before);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"doc.xml", "latin1.xml"}));
}

// Every value the checks let through is written well-formed (xmllint reads
// it) and reads back as it was given.
TEST_F(InstalledEditor, AcceptedValuesReadBackAsGiven) {
  const fs::path file = scratch / "accepted.xml", out = scratch / "accepted-out.xml";
  writeFile(file, R"~(<?xml version="1.0"?><r xmlns:x="urn:x"><a>t</a><p><q/></p></r>)~");
  struct Case {
    std::string path, value;
  };
  const Case cases[] = {
      {"//a/@v", "a &amp; b &lt; &gt; &quot; &apos;"},
      {"//a/@v", "&#x1F600;&#233;&#9;"},
      {"//a/@v", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"//a/@v", "it's"},
      {"//a/@v", "say \"hi\""},
      {"//a/@x:v", "prefixed"},
      {"//a/@xmlns:y", "urn:y"},
      {"//a/@xml:lang", "de"},
      {"//a", "a<b"},
      {"//a", "x & y"},
      {"//a", "]]>"},
      {"//a", "a<!-b"},
      {"//a", "&amp;&#38;"},
      {"//a", "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBF\xBD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " " + c.value);
    Result result = run(tool({"set", file.string(), c.path, c.value, "-o", out.string()}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run({"xmllint", "--noout", out.string()}).status, 0) << readFile(out);
    const bool text = c.path.find('@') == std::string::npos;
    // A namespace declaration is no attribute: it reads back as a namespace.
    const std::string back = text                                    ? c.path + "/text()"
                             : c.path.find("@xmlns:") != c.path.npos ? "string(//a/namespace::y)"
                                                                     : c.path;
    result = run(tool({"get", out.string(), back}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.value + "\n");
  }
  // Names: a prefix declared above where the name goes, and a name of
  // letters outside ASCII.
  for (const std::string name : {"x:item", "\xC3\xA9l\xC3\xA9ment", "\xE6\x97\xA5"}) {
    SCOPED_TRACE(name);
    Result result = run(tool({"add", file.string(), "//p", name, "v", "-o", out.string()}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run({"xmllint", "--noout", out.string()}).status, 0) << readFile(out);
    result = run(tool({"get", out.string(), "//p/" + name + "/text()"}));
    EXPECT_EQ(result.out, "v\n") << result.err;
  }
  // An element that has children takes another even when it holds text too.
  writeFile(file, R"~(<?xml version="1.0"?><r><a>text<b/></a></r>)~");
  const Result mixed = run(tool({"add", file.string(), "//a", "c", "-o", out.string()}));
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(run(tool({"get", out.string(), "//a/c"})).out, "<c/>\n");
}

TEST_F(InstalledEditor, RefusedEditsChangeNothing) {
  const std::string config = sample("config.xml");
  const fs::path dir = scratch / "refused";
  fs::create_directories(dir);
  const fs::path target = dir / "config.xml";
  fs::copy_file(config, target);
  const std::string before = readFile(target);
  const std::string file = target.string();
  const std::string references = "&lt; for <, &amp; for &, &quot; for \"";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"set", file, "//Boot/@timeout", "1<2"}, 2, "the attribute value '1<2' holds '<'"},
      {{"set", file, "//Boot/@timeout", "R&D"}, 2, "holds an '&' that begins no reference"},
      {{"set", file, "//Boot/@timeout", "&#x;"}, 2, "holds an '&' that begins no reference"},
      {{"set", file, "//Boot/@timeout", R"~(it's "5")~"}, 2, "holds both ' and \""},
      {{"set", file, "//Console/@CMTNODE", "x"},
       2,
       "an attribute named CMTNODE is the comment marker"},
      {{"set", file, "//Boot", "text"}, 1, "element 'Boot' has child elements"},
      {{"set", file, "//Fan/@speed", "1"}, 1, "nothing in " + file + " matches '//Fan/@speed'"},
      {{"add", file, "//Option[2]", "Note"}, 1, "element 'Option' holds text"},
      {{"add", file, "//Boot/@timeout", "Note"}, 2, "add cannot change an attribute"},
      // A selection is refused whole, whatever else it holds.
      {{"add", file, "//Boot | //Boot/@timeout", "Note"}, 2, "add cannot change an attribute"},
      {{"rename", file, "//Option/text()", "Note"}, 2, "rename cannot change a text node"},
      {{"rename", file, "//Option/@id", "key"}, 2, "rename cannot change an attribute"},
      {{"comment", file, "/"}, 2, "comment cannot change the document node"},
      {{"rename", file, "count(//Option)", "N"},
       2,
       "rename needs an expression that selects nodes; 'count(//Option)' gives a number"},
      {{"delete", file, "//Option[1] = 'x'"}, 2, "gives a boolean"},
      {{"delete", file, "//Boot["}, 2, "malformed expression '//Boot[' at character 8"},
      {{"add", file, "//Boot", "Note", "--after", "//Option/@id"},
       2,
       "add cannot change an attribute, which '//Option/@id' selects"},
      // A later action refused leaves the earlier ones unwritten.
      {{"edit", file, "--delete", "//FastBoot", "--rename", "//Option/@id", "key"},
       2,
       "rename cannot change an attribute"},
      {{"add", file, "//Boot", "1st"},
       2,
       "the element name '1st' holds U+0031 '1', which cannot begin a name, at character 1"},
      {{"add", file, "//Boot", "a b"},
       2,
       "the element name 'a b' holds U+0020 ' ', which cannot stand in a name, at character 2"},
      {{"delete", file, "/PlatformConfig"},
       1,
       "the root element 'PlatformConfig' cannot be deleted"},
      {{"delete", file, "//*"}, 1, "cannot be deleted"},
      {{"delete", file, "//Option/text()"}, 2, "delete cannot change a text node"},
      {{"delete", file, "//Boot/@delay"}, 1, "matches '//Boot/@delay'"},
      {{"comment", file, "//Boot/@timeout"}, 2, "comment cannot change an attribute"},
      {{"comment", file, "//*"}, 1, "the root element 'PlatformConfig' cannot be commented out"},
      {{"--v1", "delete", file, "//Boot"}, 2, "delete edits through the version-2 record"},
      {{"delete", file, "//Boot", "-o", file + ".out"}, 2, "-i and -o both name the output"},
      {{"get", file, "//Boot"}, 2, "-i writes the document back; get does not write it"},
      {{"format", "-"}, 2, "-i cannot write back to standard input"},
      {{"format", file, "--compact"}, 2, "--compact belongs to the edits"},
      {{"--max-output", "100", "--rewrite", "add", file, "//Memory", "Dimm"},
       1,
       "would be larger than 100 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("-i");
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A refused value says which references to write instead.
    if (c.args[0] == "set" && c.status == 2 && c.args[2].find("CMTNODE") == std::string::npos) {
      EXPECT_NE(result.err.find(references), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFile(target), before);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"config.xml"});
  }
  // A write cut short leaves the file as it was, and no temporary file.
  const Result cut = run(tool({"set", file, "//Boot/@timeout", "9", "-i"}), withFileSizeLimit(100));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(readFile(target), before);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"config.xml"});
}

TEST_F(InstalledEditor, InPlaceKeepsTheFileAndItsMode) {
  const fs::path copy = copyOf(sample("config.xml"), "mode.xml");
  ASSERT_EQ(chmod(copy.c_str(), 0640), 0);
  const Result result = run(tool({"-i", "set", copy.string(), "//Boot/@timeout", "7"}));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  struct stat info {};
  ASSERT_EQ(stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(run(tool({"get", copy.string(), "Boot", "timeout"})).out, "7\n");
  // Through a symbolic link, the file it names is edited and the link stays.
  const fs::path link = scratch / "link.xml";
  fs::create_symlink(copy, link);
  ASSERT_EQ(run(tool({"-i", "set", link.string(), "//Boot/@timeout", "8"})).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(run(tool({"get", copy.string(), "Boot", "timeout"})).out, "8\n");
}

TEST_F(InstalledEditor, ListNamesEveryElementByAPathThatFindsIt) {
  EXPECT_EQ(run(tool({"list", sample("config.xml")})).out,
            "/PlatformConfig\n"
            "/PlatformConfig/Boot\n"
            "/PlatformConfig/Boot/Option[1]\n"
            "/PlatformConfig/Boot/Option[2]\n"
            "/PlatformConfig/Boot/FastBoot\n"
            "/PlatformConfig/Security\n"
            "/PlatformConfig/Security/SecureBoot\n"
            "/PlatformConfig/Security/Tpm\n"
            "/PlatformConfig/Console\n"
            "/PlatformConfig/Memory\n"
            "/PlatformConfig/Memory/Dimm[1]\n"
            "/PlatformConfig/Memory/Dimm[2]\n");
  const fs::path nested = scratch / "listed.xml";
  writeFile(nested, kNested);
  const Result listed = run(tool({"list", nested.string()}));
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "/r\n/r/a[1]\n/r/a[1]/a\n/r/a[1]/a/b\n/r/a[1]/b\n/r/c\n/r/a[2]\n/r/a[2]/b\n");
  // Each listed path selects exactly one element, in the listing's order.
  std::istringstream lines(listed.out);
  std::string all;
  for (std::string path; std::getline(lines, path);) {
    const Result found = run(tool({"get", nested.string(), path}));
    EXPECT_EQ(found.status, 0) << path;
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1) << path << ": " << found.out;
  }
  EXPECT_EQ(run(tool({"--v1", "list", nested.string()})).out, listed.out);
}

// check --lenient says nothing of a document that can be written back
// whole, and refuses, with the place, what an edit written back would
// damage; check accepts the same well-formed documents with notes only.
TEST_F(InstalledEditor, CheckIsSilentOnAGoodDocument) {
  for (const char *name : {"config.xml", "firmware-notes.xml", "strings-utf16.xml"}) {
    const Result good = run(tool({"check", "--lenient", sample(name)}));
    EXPECT_EQ(good.status, 0) << name;
    EXPECT_EQ(good.out + good.err, "") << name;
    const Result strict = run(tool({"check", sample(name)}));
    EXPECT_EQ(strict.status, 0) << name;
    EXPECT_EQ(strict.out, "") << name;
    std::istringstream notes(strict.err);
    for (std::string line; std::getline(notes, line);) {
      EXPECT_TRUE(line.find(": note: ") != line.npos ||
                  line.find(": not written back") != line.npos)
          << line;
    }
  }
  struct Case {
    std::string_view bytes;
    std::string message;
  };
  const Case cases[] = {
      {"firmware notes\n", "no root element"},
      {"<?xml version=\"1.0\"?>\n<r><a>1</a>\n", ":2:1: element <r> has no end tag"},
      {"<r><a>1</a>\0<b/></r>"sv, ":1:12: a NUL character"},
  };
  const fs::path bad = scratch / "bad.xml";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(bad, c.bytes);
    const Result refused = run(tool({"check", "--lenient", bad.string()}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(run(tool({"check", bad.string()})).status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.find("kestxml: " + bad.string()), 0u) << refused.err;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    // An edit written back in place is refused the same way, the file left as it was.
    EXPECT_EQ(run(tool({"delete", bad.string(), "//a", "-i"})).status, 1);
    EXPECT_EQ(readFile(bad), c.bytes);
  }
}

// check answers whether the file is well-formed XML: the first error with
// its place and rule, exit 1; --strict makes another command refuse it too,
// while without it the command reads the file leniently as before.
TEST_F(InstalledEditor, CheckNamesTheFirstErrorAndItsRule) {
  struct Case {
    std::string_view bytes;
    std::string error;
  };
  const Case cases[] = {
      {"x=1", ":1:1: text before the root element (production [22] prolog)"},
      {"<a x/>",
       ":1:5: expected '=' and a value for the attribute 'x', found '/' (production [41] "
       "Attribute)"},
      {"<a x='1\"/>", ":1:6: the attribute value is not closed (production [10] AttValue)"},
      {"<a x='1' x='2'/>",
       ":1:10: the attribute 'x' appears twice in <a> (well-formedness constraint: Unique "
       "Attribute Names)"},
      {"<a>AT&T</a>",
       ":1:6: the reference '&T' does not end with ';' (a literal '&' is written "
       "&amp;) (production [68] EntityRef)"},
      {"<a/>\r\n<b/>", ":2:1: a second root element: a document has one (production [1] document)"},
  };
  const fs::path bad = scratch / "strict.xml";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    writeFile(bad, c.bytes);
    const Result refused = run(tool({"check", bad.string()}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kestxml: " + bad.string() + c.error + "\n");
    EXPECT_EQ(run(tool({"--strict", "format", bad.string()})).status, 1);
  }
  // Well-formed, but a whole-document write would refuse it: a note, exit 0.
  writeFile(bad, "<a>x<b/>y</a>");
  const Result noted = run(tool({"check", bad.string()}));
  EXPECT_EQ(noted.status, 0);
  EXPECT_EQ(noted.err.find("kestxml: note: a whole-document write refuses it: " + bad.string() +
                           ":1:1: "),
            0u)
      << noted.err;
  writeFile(bad, "<a x='1' x='2'/>");
  EXPECT_EQ(run(tool({"check", "--lenient", bad.string()})).status, 0);
  EXPECT_EQ(run(tool({"format", bad.string()})).status, 0);
}

// Paths and edits walk the tree on a stack of their own: a million levels
// are no more trouble than ten.
TEST_F(InstalledEditor, DeepTreesAreWalkedWithoutRecursion) {
  constexpr std::size_t depth = 1'000'000;
  std::string text = "<?xml version=\"1.0\"?>";
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  text += "<leaf k=\"v\"/>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  const fs::path deep = scratch / "deep.xml";
  writeFile(deep, text);
  EXPECT_EQ(run(tool({"get", deep.string(), "//a[1]//a/leaf/@k"})).out, "v\n");
  const fs::path edited = scratch / "deep-edited.xml";
  const Result added =
      run(tool({"add", deep.string(), "//leaf", "x", "--compact", "-o", edited.string()}));
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(run(tool({"get", edited.string(), "//leaf/x"})).out, "<x/>\n");
  const Result deleted = run(tool({"delete", edited.string(), "/a/a/a", "--compact", "-i"}));
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(readFile(edited), kUtf8Declaration + "<a><a/></a>\n");
}

// The writer puts such a text in a CDATA section, so any text can go into an
// element and read back the same.
TEST_F(InstalledEditor, ElementTextWithMarkupIsWrittenWellFormed) {
  const fs::path edited = scratch / "markup.xml";
  const std::string text = "if (a < b && c) { ]]> }";
  ASSERT_EQ(
      run(tool({"set", sample("config.xml"), "//Console", text, "-o", edited.string()})).status, 0);
  EXPECT_EQ(run({"xmllint", "--noout", edited.string()}).status, 0);
  EXPECT_EQ(run(tool({"get", edited.string(), "//Console/text()"})).out, text + "\n");
  ASSERT_EQ(run(tool({"add", sample("config.xml"), "//Memory", "Note", "R&D <lab>", "-o",
                      edited.string()}))
                .status,
            0);
  EXPECT_EQ(run({"xmllint", "--noout", edited.string()}).status, 0);
  EXPECT_EQ(run(tool({"get", edited.string(), "//Note/text()"})).out, "R&D <lab>\n");
}

TEST_F(InstalledEditor, ManualPageRenders) {
  const fs::path page = kPrefix / "share/man/man1/kestxml.1";
  ASSERT_TRUE(fs::exists(page)) << page;
  const Result shown = run({"man", "-l", page.string()}, withEnvironment({"MANWIDTH=80"}));
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  for (const char *word :
       {"NAME",         "SYNOPSIS",   "COMMANDS",  "EXPRESSIONS", "OPTIONS",  "ENCODINGS",
        "EXIT STATUS",  "EXAMPLES",   "format",    "compact",     "dump",     "get",
        "set",          "add",        "delete",    "list",        "check",    "comment",
        "convert",      "--in-place", "--compact", "--encoding",  "--output", "--library",
        "--max-output", "auto",       "text()",    "&amp;",       "--text",   "--null",
        "--var",        "-N"}) {
    EXPECT_NE(shown.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
