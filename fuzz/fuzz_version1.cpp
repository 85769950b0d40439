// The version-1 record on 8-bit documents: parse, both writers with the
// text read back, the searches, marking, printing and the two tree
// conversions, which must carry a tree over and back unchanged.
#include "harness.hpp"

using namespace fuzz;

namespace {

const KEST_EFI_XML_PROTOCOL *const This = &gParserInternalXML;
XML_NODE *const kUntouched = untouched<XML_NODE>();

// Owns a parsed tree for a scope. A null root, left by a refused document, is skipped; a failed
// release aborts the run.
struct Tree1 {
  XML_NODE *root = nullptr;
  ~Tree1() {
    if (root) FUZZ_CHECK(FreeXMLData(This, root) == EFI_SUCCESS);
  }
};
struct Text {
  char *text = nullptr;
  ~Text() { free(text); }
};

// Returns null for a refused document. The only refusal accepted is EFI_INVALID_PARAMETER with the
// out-argument still holding its sentinel, and a parsed root must stand alone, without parent or
// siblings.
XML_NODE *parse(const char *document) {
  XML_NODE *root = kUntouched;
  EFI_STATUS status = ParseDoc(This, document, &root);
  if (status != EFI_SUCCESS) {
    FUZZ_CHECK(status == EFI_INVALID_PARAMETER && root == kUntouched);
    return nullptr;
  }
  FUZZ_CHECK(root && root != kUntouched && !root->Parent && !root->Next && !root->Prev);
  return root;
}

// The caller owns the returned text and must release it with free, which Text does.
char *write(XML_NODE *root, bool indented) {
  char *text = nullptr;
  EFI_STATUS status =
      indented ? NodeToXMLwIndents_Comments(This, root, &text) : NodeToXML(This, root, &text);
  FUZZ_CHECK(status == EFI_SUCCESS && text);
  return text;
}

// Undoes widen: the names come from 8-bit strings, so each character fits in one char and nothing
// is lost.
std::string bytesOf(const Chars &name) {
  std::string out;
  for (char32_t c : name) out += char(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  silenceOutput();
  Document document(XML_ENC_CHAR8, std::string_view(reinterpret_cast<const char *>(data), size));
  Tree1 tree{parse(document.bytes.c_str())};
  if (!tree.root) return 0;
  // Filled in step with the listing: nodes[i] is the node that parsed[i] describes.
  std::vector<const XML_NODE *> nodes;
  const Listing parsed = listing(tree.root, true, &nodes);

  // The same document through the version-2 parser gives the same tree.
  {
    XML_STRING string{XML_ENC_CHAR8, document.bytes.data()};
    XML_NODE2 *root2 = nullptr;
    FUZZ_CHECK(XMLParseDocv2(&gParserInternalXML2, &string, &root2) == EFI_SUCCESS);
    FUZZ_CHECK(listing(root2, true) == parsed);
    XML_NODE *back = convertXML2toXML1(root2);
    FUZZ_CHECK(back && listing(back, true) == parsed);
    internalFreeXMLData(back);
    FreeXMLData2(nullptr, root2);
    XML_NODE2 *copy = convertXML1toXML2(tree.root, nullptr);
    FUZZ_CHECK(copy && listing(copy, true) == parsed);
    FreeXMLData2(nullptr, copy);
  }

  {
    // The writer runs on every parsed tree; only the read-back comparison needs a faithful one.
    Text text{write(tree.root, false)};
    if (faithful(parsed, true)) {
      Tree1 back{parse(text.text)};
      FUZZ_CHECK(back.root);
      expectSame(asWritten(parsed), asWritten(listing(back.root, true)), "compact write");
    }
  }

  // Searches: the first-child chain, and the node with its siblings.
  for (size_t i = 0; i < parsed.size() && i < 16; ++i) {
    const std::string name = bytesOf(parsed[i].name);
    size_t chain = 0;
    // In pre-order, entry k lies on the first-child chain exactly while its depth is k. With
    // depths 0, 1, 1 the chain is entries 0 and 1: entry 2 is a sibling, so its name counts as not
    // found unless an earlier chain entry shares it.
    while (chain < parsed.size() && parsed[chain].depth == chain &&
           parsed[chain].name != parsed[i].name)
      ++chain;
    const bool onChain = chain < parsed.size() && parsed[chain].depth == chain;
    XML_NODE *found = kUntouched;
    EFI_STATUS status = GetNodeByNameDepthFirst(This, tree.root, name.c_str(), &found);
    FUZZ_CHECK(onChain ? status == EFI_SUCCESS && found == nodes[chain]
                       : status == EFI_NOT_FOUND && found == kUntouched);
    found = kUntouched;
    XML_NODE *start = const_cast<XML_NODE *>(nodes[i]);
    // The start node carries the name itself, so it must be the hit even when later siblings share
    // that name.
    FUZZ_CHECK(GetNodeByNameBreadthFirst(This, start, name.c_str(), &found) == EFI_SUCCESS &&
               found == start);
    if (!parsed[i].attributes.empty()) {
      const std::string attribute = bytesOf(parsed[i].attributes[0].first);
      XML_ATTRIBUTE *hit = nullptr;
      FUZZ_CHECK(GetAttributeByName(This, start, attribute.c_str(), &hit) == EFI_SUCCESS && hit &&
                 hit->Name && attribute == hit->Name);
    }
  }
  FUZZ_CHECK(DebugPrintNode(This, tree.root) == EFI_SUCCESS);

  // One node marked: the indented text leaves it out, the tree keeps the
  // marker.
  const size_t chosen = size % parsed.size();
  // A size of 7 with 3 entries picks entry 1 and, being odd, the marker without text.
  XML_NODE *node = const_cast<XML_NODE *>(nodes[chosen]);
  FUZZ_CHECK((size & 1 ? MarkNodeCommented(This, node)
                       : MarkNodeCommentedWithText(This, node, "x--")) == EFI_SUCCESS);
  FUZZ_CHECK(node->Attributes && !strcmp(node->Attributes->Name, "CMTNODE"));
  Text indented{write(tree.root, true)};
  FUZZ_CHECK(node->Attributes && !strcmp(node->Attributes->Name, "CMTNODE"));
  // The listing was taken before the marking, so both tests judge the tree without the new marker.
  if (faithful(parsed, true) && !marked(parsed)) {
    Tree1 back{parse(indented.text)};
    // Entry 0 is the only top-level element; with it commented out no element remains and the
    // parser must refuse the text.
    FUZZ_CHECK(!back.root == (chosen == 0));
  }
  Text compact{write(tree.root, false)};
  FUZZ_CHECK(DebugPrintNode(This, tree.root) == EFI_SUCCESS);
  return 0;
}
