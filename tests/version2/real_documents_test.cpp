// The machine's own XML documents, parsed, written compact and indented as
// UTF-8, and judged by an independent reader (xmllint): what the writers
// make must be XML, and must read back as the tree it was made from. A
// corpus the machine does not carry is passed over.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "tree_build.hpp"
#include "tree_equal.hpp"

namespace {

namespace fs = std::filesystem;

const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

struct Corpus {
  const char *what;
  fs::path folder;
  std::vector<std::string> names;  // file names, or empty for every *.xml
};

std::vector<fs::path> documentsOf(const Corpus &corpus) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(corpus.folder, error)) return files;
  for (const auto &entry : fs::directory_iterator(corpus.folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool wanted =
        entry.path().extension() == ".xml" ||
        std::find(corpus.names.begin(), corpus.names.end(), name) != corpus.names.end();
    if (entry.is_regular_file() && wanted) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string contentsOf(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool haveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// xmllint's verdict on the text, and what it said.
bool wellFormed(const std::string &text, std::string *said) {
  char name[] = "/tmp/kestxml-real-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  const bool wrote = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  const std::string command = std::string("xmllint --noout --nonet ") + name + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) *said += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  unlink(name);
  return wrote && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(RealDocuments, WrittenCompactAndIndentedTheyAreXmlAndReadBackTheSame) {
  ASSERT_TRUE(haveXmllint()) << "xmllint (libxml2-utils) judges the written documents";
  const Corpus corpora[] = {
      {"GLib schemas", "/usr/share/glib-2.0/schemas", {}},
      {"the shared MIME database", "/usr/share/mime/packages", {}},
      {"the XML catalogs", "/etc/xml", {"catalog"}},
  };
  size_t documents = 0;
  for (const Corpus &corpus : corpora) {
    for (const fs::path &file : documentsOf(corpus)) {
      SCOPED_TRACE(file.string());
      std::string text = contentsOf(file);
      // A few files open with a comment and no declaration, which this
      // parser requires; the tree is the same with one put in front.
      if (text.compare(0, 5, "<?xml") != 0) text = "<?xml version=\"1.0\"?>" + text;
      XML_STRING document{XML_ENC_UTF8, text.data()};
      XML_NODE2 *root = nullptr;
      ASSERT_EQ(v2->XMLParseDocv2(v2, &document, &root), EFI_SUCCESS);
      kxtest::Tree tree(root);
      ++documents;
      for (bool indented : {false, true}) {
        SCOPED_TRACE(indented ? "indented" : "compact");
        XML_STRING *written = nullptr;
        ASSERT_EQ(indented ? v2->NodeToXMLv2wIndents_Comments(v2, root, XML_ENC_UTF8, &written)
                           : v2->NodeToXMLv2(v2, root, XML_ENC_UTF8, &written),
                  EFI_SUCCESS);
        kxtest::String owned(written);
        std::string said;
        EXPECT_TRUE(wellFormed(static_cast<const char *>(written->Data), &said)) << said;
        XML_NODE2 *back = nullptr;
        ASSERT_EQ(v2->XMLParseDocv2(v2, written, &back), EFI_SUCCESS);
        kxtest::Tree ownedBack(back);
        EXPECT_TRUE(kxtest::equalTrees(
            root, back,
            indented ? kxtest::ParentContent::WhitespaceOnly : kxtest::ParentContent::Empty));
      }
    }
  }
  if (documents == 0) GTEST_SKIP() << "none of the corpora is on this machine";
}

}  // namespace
