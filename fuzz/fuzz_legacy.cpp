// The legacy 8-bit parser and writer: documents parsed, written, read back
// as the same tree where the writer can say it faithfully; the exported
// steps on the same text.
#include "harness.hpp"

using namespace fuzz;

namespace {

struct Tree1 {
  XML_NODE *root = nullptr;
  ~Tree1() { internalFreeXMLData(root); }
};
struct Block {
  char *text = nullptr;
  ~Block() { free(text); }
};

char *copyOf(const std::string &text) {
  char *block = static_cast<char *>(malloc(text.size() + 1));
  FUZZ_CHECK(block);
  memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

// The steps a client may call on their own, for what they must survive.
void steps(const std::string &text) {
  const char *body = getRootNode(text.c_str());
  FUZZ_CHECK(!body || *body == '>');
  Block name{getNodeName(text.c_str())};
  if (!name.text) return;
  free(getNodeContents(text.c_str(), name.text));
  internalFreeAttributes(getNodeAttributes(text.c_str(), name.text));
  Block rest{copyOf(text)};
  free(getAndCleanNodeContents(&rest.text, name.text));
  internalFreeXMLData(getNodeList(&rest.text, nullptr));
}

// How often "<" name stands in the text as the start of a tag.
size_t startTags(const std::string &text, const Chars &name) {
  std::string pattern = "<";
  for (char32_t c : name) pattern += char(c);
  size_t count = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    const char next = at + pattern.size() < text.size() ? text[at + pattern.size()] : '\0';
    count +=
        next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/' || next == '>';
  }
  return count;
}

// Without comments, and with no element name standing in more than one
// start tag, nesting of a name and comments (where the two parsers part)
// cannot matter: the legacy tree is the one ParseDoc makes.
void sameAsParseDoc(const std::string &text, const Listing &legacy) {
  if (text.find("<!--") != std::string::npos || text.find('\0') != std::string::npos) return;
  XML_NODE *root = nullptr;
  if (ParseDoc(&gParserInternalXML, text.c_str(), &root) != EFI_SUCCESS) return;
  const Listing other = listing(root, true);
  FreeXMLData(&gParserInternalXML, root);
  for (const Listing *tree : {&other, &legacy})
    for (const Entry &e : *tree)
      if (startTags(text, e.name) > 1) return;
  expectSame(other, legacy, "legacy parse against ParseDoc");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Document document(XML_ENC_CHAR8, std::string_view(reinterpret_cast<const char *>(data), size));
  const std::string &text = document.bytes;
  isXML(text.c_str());
  steps(text);

  Tree1 tree{internalParseDoc(text.c_str())};
  if (!tree.root) return 0;
  FUZZ_CHECK(!tree.root->Parent && !tree.root->Next && !tree.root->Prev);
  const Listing parsed = listing(tree.root, true);
  if (parsed[0].named) sameAsParseDoc(text, parsed);
  Block written{internalNodeToXML(tree.root)};
  if (!parsed[0].named) return 0;
  FUZZ_CHECK(written.text && !strncmp(written.text, "<?xml version=\"1.0\"?>", 21));
  Block body{nodeToXML2(tree.root, "  ")};
  FUZZ_CHECK(body.text && !strcmp(body.text, written.text + 21));
  if (!faithful(parsed, false)) return 0;
  Tree1 back{internalParseDoc(written.text)};
  FUZZ_CHECK(back.root);
  expectSame(asWritten(parsed), asWritten(listing(back.root, true)), "legacy write");
  return 0;
}
