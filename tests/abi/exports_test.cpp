// The library's boundary as the dynamic loader sees it: exactly the names
// of the export list, its own name, and no dependency beyond the database
// and the C library.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "paths.hpp"

namespace {

// Returns what the command printed on standard output. When the pipe cannot be opened the text is
// empty, which the tests notice by the names and entries they then miss.
std::string run(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The names between "global:" and "local:" of the version script.
std::set<std::string> exportList() {
  std::ifstream in(std::string(kxtest::sourceDir()) + "/src/abi/exports.map");
  std::stringstream text;
  text << in.rdbuf();
  // Comments go first, or a word before a semicolon inside one would count as a name. The class
  // [\s\S] also matches line feeds, which a dot does not, and the lazy repeat stops at the first
  // closing mark. The space put in keeps the words on both sides apart.
  std::string s = std::regex_replace(text.str(), std::regex(R"(/\*[\s\S]*?\*/)"), " ");
  const auto begin = s.find("global:"), end = s.find("local:");
  std::set<std::string> names;
  // A name counts only with its semicolon, so labels ending in a colon and a bare * pattern are
  // passed over.
  std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
  // The label "global:" is 7 characters long: with it at 10 and "local:" at 50, the body starts at
  // 17 and takes 33 characters, up to "local:".
  std::string body = s.substr(begin + 7, end - begin - 7);
  for (std::sregex_iterator it(body.begin(), body.end(), name), last; it != last; ++it)
    names.insert((*it)[1]);
  return names;
}

std::set<std::string> definedDynamicSymbols() {
  std::set<std::string> names;
  std::istringstream lines(run(std::string("nm -D --defined-only ") + kxtest::libraryFile()));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, symbol;
    // nm prints a defined symbol as address, type letter and name; a line without all three fields
    // adds nothing.
    if (fields >> address >> kind >> symbol) names.insert(symbol);
  }
  return names;
}

TEST(Exports, DefinedSymbolsAreExactlyTheExportList) {
  const auto listed = exportList();
  // A list without names and an nm run without output would otherwise compare equal as two empty
  // sets.
  ASSERT_FALSE(listed.empty());
  auto defined = definedDynamicSymbols();
  // Keeping only the listed names means that in such a build the comparison can show a missing
  // export but not an extra one. erase returns the next iterator, so the loop never steps from a
  // removed element.
  if (kxtest::sanitized()) {
    // A sanitized build carries the runtime's own entry points.
    for (auto it = defined.begin(); it != defined.end();)
      it = listed.count(*it) ? std::next(it) : defined.erase(it);
  }
  EXPECT_EQ(defined, listed);
}

// The documented boundary, by family: 91 functions and 7 data objects.
TEST(Exports, ListIsTheWholeDocumentedTable) {
  const std::set<std::string> documented = {
      "kestXmlLinuxInit",
      "kestXml2LinuxInit",
      "kestXmlLinuxUnload",
      "gParserInternalXML",
      "gParserInternalXML2",
      "gKestEfiXMLProtocolGuid",
      "gKestEfiXMLProtocolGuid2",
      "xmlstrlen",
      "utf8len",
      "xmlstrdupe",
      "xmlstringfree",
      "xmlstrcat",
      "xmlstrncpy",
      "xmlstringalloc",
      "xmlstrncat",
      "asciiTowchar",
      "unicodeToAscii",
      "strAppend_wchar",
      "strAppend_char",
      "charToutf8",
      "xmlstringfromwchar_t",
      "xmlstringfromchar8",
      "utf8Tochar",
      "xmlstringtowchar_t",
      "xmlstringfromUtf8",
      "strtrim",
      "strtrim_w",
      "strlen_char16",
      "wcstrim",
      "convertUTF16",
      "trimWhiteSpace",
      "trimWhiteSpace2",
      "CreateXMLNode2",
      "freeAttributes2",
      "FreeXMLData2",
      "XMLParseDocv2",
      "getNodeName2",
      "getNodeContents2",
      "getAndCleanNodeContents2",
      "getNodeList2",
      "removeComments",
      "isXML2",
      "replaceCDATAMarkers2",
      "getNodeAttributes2",
      "catAttrib2",
      "checkforoverflow2",
      "extendBuffer",
      "NodeToXMLv2wPrefix",
      "NodeToXMLv2wPrefix_Indents_Comments",
      "NodeToXMLv2",
      "NodeToXMLv2wIndents_Comments",
      "constsv2Prefix",
      "xmlString1Space",
      "xmlString4Spaces",
      "GetAttributeByName2",
      "GetNodeByNameDepthFirstXML2",
      "GetNodeByNameBreadthFirstXML2",
      "MarkNodeCommented2",
      "MarkNodeCommentedWithText2",
      "ConvertEncodingXML2",
      "ConvertwchartonewEncoding",
      "ConvertAsciitonewEncoding",
      "ConvertUtf8tonewEncoding",
      "debugPrintAttributesXml2",
      "debugPrintNodeXml2",
      "internalDebugPrintNode2",
      "internalCreateXMLNode",
      "internalFreeAttributes",
      "internalFreeXMLData",
      "convertXML2toXML1",
      "convertXML1toXML2",
      "ParseDoc",
      "NodeToXML",
      "NodeToXMLwIndents_Comments",
      "DebugPrintNode",
      "CreateXMLNode",
      "FreeXMLData",
      "FreeXMLAttributes",
      "GetAttributeByName",
      "GetNodeByNameDepthFirst",
      "GetNodeByNameBreadthFirst",
      "MarkNodeCommented",
      "MarkNodeCommentedWithText",
      "debugPrintAttributes2",
      "debugPrintNode2",
      "internalDebugPrintNode",
      "isXML",
      "getRootNode",
      "getNodeName",
      "getNodeContents",
      "getAndCleanNodeContents",
      "getNodeAttributes",
      "getNodeList",
      "internalParseDoc",
      "catAttrib",
      "checkforoverflow",
      "nodeToXML2",
      "internalNodeToXML",
  };
  // The set merges equal literals, so a name typed twice above would give 97 here instead of 98.
  EXPECT_EQ(documented.size(), 98u);
  EXPECT_EQ(exportList(), documented);
}

TEST(Exports, ListHasNoDuplicatesAndOnlyDocumentedShapes) {
  std::ifstream in(std::string(kxtest::sourceDir()) + "/src/abi/exports.map");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = std::regex_replace(text.str(), std::regex(R"(/\*[\s\S]*?\*/)"), " ");
  std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
  size_t count = 0;
  // Counts matches rather than distinct names, and over the whole script, not just the global
  // part. One name listed twice among 98 gives 99 here against a set of 98.
  for (std::sregex_iterator it(s.begin(), s.end(), name), last; it != last; ++it) ++count;
  EXPECT_EQ(count, exportList().size()) << "a name is listed twice";
}

TEST(Exports, DynamicSectionNamesItselfBindsNowAndNeedsOnlyDatabaseAndLibc) {
  const std::string dynamic = run(std::string("readelf -d ") + kxtest::libraryFile());
  EXPECT_NE(dynamic.find("Library soname: [libKestXMLDrv.so]"), std::string::npos) << dynamic;
  // readelf shows immediate binding either as a BIND_NOW entry or flag, or as NOW in the second
  // flags entry, so either spelling passes.
  EXPECT_TRUE(dynamic.find("BIND_NOW") != std::string::npos ||
              dynamic.find("Flags: NOW") != std::string::npos)
      << dynamic;
  // The word appears both for a separate SYMBOLIC entry and for the flag; with it the library's
  // references look first among its own definitions.
  EXPECT_NE(dynamic.find("SYMBOLIC"), std::string::npos) << dynamic;
  std::set<std::string> needed;
  std::regex entry(R"(Shared library: \[([^\]]+)\])");
  for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), entry), last; it != last; ++it)
    needed.insert((*it)[1]);
  // The sanitizer runtimes and the C++ libraries they bring are dropped from the set only in such
  // a build; elsewhere a dependency on libstdc++ fails the test.
  if (kxtest::sanitized()) {
    for (auto it = needed.begin(); it != needed.end();)
      it = (it->find("asan") != std::string::npos || it->find("ubsan") != std::string::npos ||
            it->find("tsan") != std::string::npos || *it == "libstdc++.so.6" ||
            *it == "libm.so.6" || *it == "libgcc_s.so.1")
               ? needed.erase(it)
               : std::next(it);
  }
  // This library must be there, while libc is merely allowed: the erase below does nothing when it
  // is absent.
  EXPECT_TRUE(needed.count("libuefilinux.so.1"));
  needed.erase("libuefilinux.so.1");
  needed.erase("libc.so.6");
  // The streamed message is evaluated only when the check fails, so begin() is read only from a
  // set that has an element.
  EXPECT_TRUE(needed.empty()) << "unexpected dependency " << *needed.begin();
}

}  // namespace
