// How the installed tool reads files: in the encoding they declare or mark,
// and never so that writing them back loses part of them without a word.
#include "harness.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;

class InstalledReading : public Installed {};

// The file's bytes in encoding, made from UTF-8 by the iconv program.
std::string encoded(const std::string &utf8, const std::string &encoding) {
  const Result converted = run({"iconv", "-f", "UTF-8", "-t", encoding}, withInput(utf8));
  EXPECT_EQ(converted.status, 0) << encoding << ": " << converted.err;
  return converted.out;
}

// iconv's reading of a file, the judge the tool's reading is held to.
std::string decoded(const fs::path &file, const std::string &encoding) {
  const Result converted = run({"iconv", "-f", encoding, "-t", "UTF-8", file.string()});
  EXPECT_EQ(converted.status, 0) << file << ": " << converted.err;
  return converted.out;
}

bool xmllintAccepts(const fs::path &file) {
  const Result lint = run({"xmllint", "--noout", file.string()});
  EXPECT_EQ(lint.err, "") << file;
  return lint.status == 0;
}

// What comes after the XML declaration (and a byte-order mark) of a text.
std::string afterDeclaration(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (!text.starts_with("<?xml")) return text;
  std::size_t end = text.find("?>") + 2;
  if (end < text.size() && text[end] == '\n') ++end;
  return text.substr(end);
}

const std::string kMark = "\xEF\xBB\xBF";  // U+FEFF, which iconv writes as the target's mark

TEST_F(InstalledReading, EveryEncodingReadsAsIconvDecodesIt) {
  struct Case {
    std::string encoding;     // iconv's name of the file's bytes
    std::string declaration;  // the declared name, or none
    std::string text;         // UTF-8 characters the encoding can hold
    bool mark = false;        // a byte-order mark in front
  };
  const std::string everything = "Grüße, Привет, 日本語, 한국어, 😀";
  const Case cases[] = {
      {"ISO-8859-1", "ISO-8859-1", "Grüße aus Köln, ½ café"},
      {"ISO-8859-1", "latin1", "déjà vu"},
      {"US-ASCII", "US-ASCII", "plain text"},
      {"WINDOWS-1251", "windows-1251", "Привет, мир"},
      {"SHIFT_JIS", "Shift_JIS", "日本語のテキスト"},
      {"EUC-KR", "EUC-KR", "한국어 텍스트"},
      {"UTF-8", "", everything},
      {"UTF-8", "", everything, true},
      {"UTF-16LE", "UTF-16", everything, true},
      {"UTF-16LE", "", everything, true},
      {"UTF-16BE", "UTF-16", everything, true},
      {"UTF-16BE", "", everything, true},
      {"UTF-16LE", "UTF-16LE", everything},  // no mark: told by its zero bytes
      {"UTF-32", "UTF-32", everything},      // iconv writes the mark
      {"UTF-32", "", everything},
      {"UTF-32BE", "", everything, true},
  };
  const fs::path dir = scratch / "encodings";
  fs::create_directories(dir);
  int number = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding + " declared '" + c.declaration + "'" + (c.mark ? " with a mark" : ""));
    const std::string body = "<doc note=\"" + c.text + "\">\n    <t>" + c.text + "</t>\n</doc>\n";
    const std::string declaration =
        c.declaration.empty() ? "" : "<?xml version=\"1.0\" encoding=\"" + c.declaration + "\"?>\n";
    const fs::path file = dir / ("in" + std::to_string(++number) + ".xml");
    writeFile(file, encoded((c.mark ? kMark : "") + declaration + body, c.encoding));

    const Result formatted = run(tool({"format", file.string()}));
    EXPECT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_EQ(formatted.err, "");
    EXPECT_EQ(formatted.out, kUtf8Declaration + body);
    EXPECT_EQ(afterDeclaration(formatted.out), afterDeclaration(decoded(file, c.encoding)));
    // The same characters through the library's wchar_t reading.
    const Result wide = run(tool({"--encoding", "wchar", "format", file.string()}));
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(afterDeclaration(wide.out), afterDeclaration(formatted.out));

    const fs::path written = dir / ("out" + std::to_string(number) + ".xml");
    ASSERT_EQ(run(tool({"format", file.string(), "-o", written.string()})).status, 0);
    EXPECT_TRUE(xmllintAccepts(written));
  }
}

// The declared encoding counts where the parser finds the declaration:
// behind the comments its removal takes away, a re-joined opener included.
TEST_F(InstalledReading, TheDeclarationIsFoundBehindRemovedComments) {
  const fs::path file = scratch / "behind-comments.xml";
  for (const std::string head : {"<!-- note -->", "<!<!--x-->-- y -->", "<!--a--><!--b-->"}) {
    SCOPED_TRACE(head);
    writeFile(file, head + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>");
    const Result result = run(tool({"get", file.string(), "r"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<r>caf\xC3\xA9</r>\n");
  }
}

// The XML files of this machine (the first few, in a fixed order).
std::vector<std::string> machineXmlFiles() {
  std::vector<std::string> files;
  for (const char *root : {"/etc", "/usr/share/xml"}) {
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
      if (it->is_regular_file(error) && it->path().extension() == ".xml" &&
          it->file_size(error) < (64 << 10)) {
        files.push_back(it->path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  files.resize(std::min<std::size_t>(files.size(), 60));
  return files;
}

// Every file that both readings accept reads the same through both.
TEST_F(InstalledReading, WideReadingGivesTheSameText) {
  std::vector<std::string> files = machineXmlFiles();
  for (const char *name : {"config.xml", "firmware-notes.xml", "strings-utf16.xml"})
    files.push_back(sample(name));
  int compared = 0;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    const Result utf8 = run(tool({"format", file}));
    const Result wide = run(tool({"--encoding", "wchar", "format", file}));
    if (utf8.status != 0 || wide.status != 0) continue;
    ++compared;
    EXPECT_EQ(afterDeclaration(wide.out), afterDeclaration(utf8.out));
  }
  EXPECT_GE(compared, 3);
}

TEST_F(InstalledReading, DamageIsRefusedWithItsPlace) {
  struct Case {
    const char *what;
    std::string bytes;
    std::string message;  // after "FILE:"
  };
  const std::string config = readFile(sample("config.xml"));
  const Case cases[] = {
      {"a byte that is not UTF-8", "<?xml version=\"1.0\"?>\n<r>\n  <a>caf\xE9</a>\n</r>\n",
       "3:9: bytes not valid in UTF-8: E9 3C 2F 61"},
      {"Latin-1 without a declaration", "<r>caf\xE9</r>",
       "1:7: bytes not valid in UTF-8: E9 3C 2F 72"},
      {"an overlong form", "<r>\xC0\xBC</r>", "1:4: bytes not valid in UTF-8: C0 BC 3C 2F"},
      {"a surrogate", "<r>\xED\xA0\x80</r>", "1:4: bytes not valid in UTF-8: ED A0 80 3C"},
      {"a cut sequence at the end", "<r/>\xE6\x97",
       "1:5: the file ends inside a character of UTF-8"},
      {"a byte that is not ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>",
       "1:45: bytes not valid in US-ASCII: E9 3C 2F 72"},
      {"a byte that is not Shift_JIS",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r>\x81\x20</r>",
       "2:4: bytes not valid in Shift_JIS: 81 20 3C 2F"},
      {"a lone UTF-16 surrogate",
       encoded(kMark + "<r>x", "UTF-16LE") + "\x00\xD8"s + encoded("</r>", "UTF-16LE"),
       "1:5: bytes not valid in UTF-16LE: 00 D8 3C 00"},
      {"a NUL", "<r><a>1</a>\0<b>2</b></r>"s,
       "1:12: a NUL character; the document would end here and lose the rest"},
      {"NULs that look like padding, then text", "<r><a>1</a>\0\0\0\0<b>2</b></r>"s,
       "1:12: a NUL character; the document would end here and lose the rest"},
      {"a place after characters of several bytes", "<r>\n\xE6\x97\xA5\xC3\xA9 <a>text\n</r>\n",
       "2:4: element <a> has no end tag"},
      {"a UTF-16 NUL",
       encoded(kMark + "<r><a>1</a>", "UTF-16BE") + "\0\0"s + encoded("<b>2</b></r>", "UTF-16BE"),
       "1:12: a NUL character"},
      {"a truncated file", config.substr(0, 600),
       "3:1: element <PlatformConfig> has no end tag; written back, its content would be lost"},
      {"an element without its end tag", "<r>\n  <a>text\n</r>\n",
       "2:3: element <a> has no end tag"},
      {"crossed tags", "<r><a><b></a></b></r>", "1:7: element <b> has no end tag"},
      {"an element after the root", "<r/>\n<s/>\n",
       "2:1: element <s> stands after the root element"},
      // The reader takes a start tag that never ends for text: the root it
      // stands in is what has no end tag.
      {"a start tag that never ends", "<r><a x=\"1\"", "1:1: element <r> has no end tag"},
      {"an undeclared wide encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
       " the declaration names UTF-16, but the file is written in 8-bit characters"},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-kestrel-7\"?><r/>",
       " the declared encoding 'x-kestrel-7' is not one this system can convert"},
      {"an encoding name of 100 KB",
       "<?xml version=\"1.0\" encoding=\"" + std::string(100000, 'k') + "\"?><r/>",
       " the declared encoding '" + std::string(64, 'k') +
           "\xE2\x80\xA6' is not one this system can convert\n"},
      {"EBCDIC", "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95"s,
       " EBCDIC, not supported\n"},
  };
  const fs::path dir = scratch / "damage";
  fs::create_directories(dir);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "damaged.xml";
    writeFile(file, c.bytes);
    for (const char *command : {"format", "compact", "get"}) {
      std::vector<std::string> args = {command, file.string(), "-o", file.string()};
      if (command == "get"s) args.insert(args.begin() + 2, "r");
      const Result result = run(tool(args));
      EXPECT_EQ(result.status, 1) << command;
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(result.err.starts_with("kestxml: " + file.string() + ":" + c.message))
          << result.err;
      EXPECT_EQ(readFile(file), c.bytes) << command;
      EXPECT_EQ(entries(dir), std::vector<std::string>{"damaged.xml"});
    }
  }
  // The 8-bit and UTF-8 readings keep their meaning, but not the damage.
  writeFile(dir / "nul.xml", "<r><a>1</a>\0<b>2</b></r>"s);
  for (const char *encoding : {"char8", "utf8", "wchar"}) {
    const Result result = run(tool({"--encoding", encoding, "format", (dir / "nul.xml").string()}));
    EXPECT_EQ(result.status, 1) << encoding;
    EXPECT_NE(result.err.find(":1:12: a NUL character"), std::string::npos) << result.err;
  }
}

// The encoding modes change no character without a word: bytes read as
// UTF-8 must be UTF-8, a character above U+00FF narrowed to 8-bit text is
// refused with its place unless --lossy asks for '?' (and then named), and
// 8-bit output declares the encoding its bytes are in.
TEST_F(InstalledReading, EncodingModesChangeNoCharacterSilently) {
  const fs::path dir = scratch / "modes";
  fs::create_directories(dir);
  const fs::path latin1 = dir / "latin1.xml", out = dir / "out.xml";
  const std::string latin1Bytes =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n  <a>caf\xE9</a>\n</r>\n";
  writeFile(latin1, latin1Bytes);
  const std::string utf16 = sample("strings-utf16.xml");
  const std::string above =
      "U+65E5 '\xE6\x97\xA5' is above U+00FF, which 8-bit text cannot hold; "
      "--lossy writes it as '?'\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case refused[] = {
      {{"--encoding", "utf8", "format", latin1.string()},
       latin1.string() + ":3:9: bytes not valid in UTF-8: E9 3C 2F 61\n"},
      {{"--encoding", "char8", "format", utf16}, utf16 + ":6:32: " + above},
      {{"--v1", "format", utf16}, utf16 + ":6:32: " + above},
      {{"--v1", "get", utf16, "String[1]"}, utf16 + ":6:32: " + above},
      {{"convert", utf16, "--to", "char8"}, utf16 + ": the text of /Strings/String[4]: " + above},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out.string()});
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kestxml: " + c.err);
    EXPECT_FALSE(fs::exists(out));
  }
  // A UTF-16 file behind its mark still goes to the library under utf8.
  const Result wide = run(tool({"--encoding", "utf8", "format", utf16}));
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.out, kUtf8Declaration + kStringsUtf8);

  // 8-bit output names its encoding, so a reader takes its bytes for what they are.
  for (const auto &args :
       {std::vector<std::string>{"--encoding", "char8", "format", latin1.string()},
        std::vector<std::string>{"--v1", "format", latin1.string()},
        std::vector<std::string>{"convert", latin1.string(), "--to", "char8"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> withOut = args;
    withOut.insert(withOut.end(), {"-o", out.string()});
    const Result result = run(tool(withOut));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(out), R"~(<?xml version="1.0" encoding="ISO-8859-1"?><r>)~"
                             "\n    <a>caf\xE9</a>\n</r>\n");
    EXPECT_TRUE(xmllintAccepts(out));
    EXPECT_EQ(afterDeclaration(decoded(out, "ISO-8859-1")), "<r>\n    <a>caf\xC3\xA9</a>\n</r>\n");
  }
}

TEST_F(InstalledReading, WhatTheTreeCannotHoldIsNamedNotRefused) {
  const fs::path file = scratch / "kept.xml";
  // Trailing NULs, an unclosed empty-looking tag inside a comment, a
  // processing instruction and a DOCTYPE: nothing the tree would hold is lost,
  // and the prolog is kept.
  writeFile(file,
            "<!DOCTYPE r>\n<?style sheet?>\n<r>\n    <!-- <b> -->\n    <a>1</a>\n</r>\n\0\0"s);
  const Result formatted = run(tool({"format", file.string()}));
  EXPECT_EQ(formatted.status, 0) << formatted.err;
  EXPECT_EQ(formatted.out,
            kUtf8Declaration + "\n<!DOCTYPE r>\n<?style sheet?>\n<r>\n    <a>1</a>\n</r>\n");
  EXPECT_EQ(formatted.err, "kestxml: " + file.string() +
                               ": not written back (the tree does not hold them inside the root): "
                               "1 comment\n");
  const Result got = run(tool({"get", file.string(), "//a"}));
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
}

}  // namespace
