// The legacy 8-bit parser and writer: documents parsed, written, read back
// as the same tree where the writer can say it faithfully; the exported
// steps on the same text.
#include "harness.hpp"

using namespace fuzz;

namespace {

struct Tree {
  XML_NODE *root = nullptr;
  ~Tree() { internalFreeXMLData(root); }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Document document(XML_ENC_CHAR8, std::string_view(reinterpret_cast<const char *>(data), size));
  const std::string &text = document.bytes;
  isXML(text.c_str());
  steps(text);

  Tree tree{internalParseDoc(text.c_str())};
  if (!tree.root) return 0;
  FUZZ_CHECK(!tree.root->Parent && !tree.root->Next && !tree.root->Prev);
  const Listing parsed = listing(tree.root, true);
  Block written{internalNodeToXML(tree.root)};
  if (!parsed[0].named) return 0;
  FUZZ_CHECK(written.text && !strncmp(written.text, "<?xml version=\"1.0\"?>", 21));
  Block body{nodeToXML2(tree.root, "  ")};
  FUZZ_CHECK(body.text && !strcmp(body.text, written.text + 21));
  if (!faithful(parsed, false)) return 0;
  Tree back{internalParseDoc(written.text)};
  FUZZ_CHECK(back.root);
  expectSame(asWritten(parsed), asWritten(listing(back.root, true)), "legacy write");
  return 0;
}
