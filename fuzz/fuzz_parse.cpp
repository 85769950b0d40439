// The version-2 parser on documents of one tag (KESTXML_FUZZ_TAG), and
// everything that takes its trees: both writers into every tag with the
// text read back, the searches, marking, re-encoding, printing. The
// parser's exported steps get the same text. A tree the writer can put
// into text faithfully must read back as the same tree.
#include "harness.hpp"

using namespace fuzz;

namespace {

constexpr uint32_t kTag = KESTXML_FUZZ_TAG;
const KEST_EFI_XML_PROTOCOL2 *const This = &gParserInternalXML2;
XML_NODE2 *const kUntouched = untouched<XML_NODE2>();

struct Text {
  XML_STRING *string = nullptr;
  ~Text() { xmlstringfree(string); }
};

// Parses a document; a refusal leaves the out root alone.
XML_NODE2 *parse(const XML_STRING *document) {
  XML_NODE2 *root = kUntouched;
  EFI_STATUS status = XMLParseDocv2(This, document, &root);
  if (status != EFI_SUCCESS) {
    FUZZ_CHECK(status == EFI_INVALID_PARAMETER && root == kUntouched);
    return nullptr;
  }
  FUZZ_CHECK(root && root != kUntouched && !root->Parent && !root->Next && !root->Prev);
  return root;
}

// Read back after an indented write with one node commented out: the
// tree without that node's subtree. Contents of elements that had children
// hold the indentation then, so they are not compared.
void expectWithout(const Listing &original, size_t removed, Listing actual) {
  Listing expected;
  std::vector<bool> ignore;
  for (size_t i = 0; i < original.size(); ++i) {
    if (i == removed) {
      while (i + 1 < original.size() && original[i + 1].depth > original[removed].depth) ++i;
      continue;
    }
    expected.push_back(original[i]);
    ignore.push_back(original[i].hasChildren);
  }
  for (size_t j = 0; j < expected.size(); ++j) {
    expected[j].hasChildren = j + 1 < expected.size() && expected[j + 1].depth > expected[j].depth;
    if (!ignore[j]) continue;
    expected[j].content.clear();
    if (j < actual.size()) actual[j].content.clear();
  }
  expectSame(asWritten(expected), asWritten(actual), "indented write");
}

XML_STRING *write(XML_NODE2 *root, uint32_t tag, bool indented) {
  XML_STRING *text = nullptr;
  EFI_STATUS status = indented ? NodeToXMLv2wIndents_Comments(This, root, tag, &text)
                               : NodeToXMLv2(This, root, tag, &text);
  FUZZ_CHECK(status == EFI_SUCCESS && text && text->Encoding == tag && text->Data);
  return text;
}

// A comment the writer makes holds no two dashes in a row, so nothing in
// it can end it early.
void expectOneCleanComment(const Chars &text) {
  size_t open = text.find(U"<!--");
  FUZZ_CHECK(open != Chars::npos && text.find(U"<!--", open + 1) == Chars::npos);
  size_t close = text.find(U"-->", open + 4);
  FUZZ_CHECK(close != Chars::npos);
  FUZZ_CHECK(text.substr(open + 4, close + 1 - open - 4).find(U"--") == Chars::npos);
}

void searches(XML_NODE2 *root, const Listing &tree, const std::vector<const XML_NODE2 *> &nodes) {
  // The node searches walk the chain of first children from the node given.
  size_t chain = 1;
  while (chain < tree.size() && tree[chain].depth == chain) ++chain;
  for (size_t i = 0; i < tree.size() && i < 16; ++i) {
    const Entry &e = tree[i];
    if (e.name.empty()) continue;
    Text query{xmlstringfromwchar_t(kTag, std::wstring(e.name.begin(), e.name.end()).c_str(),
                                    e.name.size())};
    FUZZ_CHECK(query.string);
    size_t expected = 0;
    while (expected < chain && tree[expected].name != e.name) ++expected;
    for (auto search : {GetNodeByNameDepthFirstXML2, GetNodeByNameBreadthFirstXML2}) {
      XML_NODE2 *found = kUntouched;
      EFI_STATUS status = search(This, root, query.string, &found);
      if (expected < chain)
        FUZZ_CHECK(status == EFI_SUCCESS && found == nodes[expected]);
      else
        FUZZ_CHECK(status == EFI_NOT_FOUND && found == kUntouched);
    }
    for (const auto &[name, value] : e.attributes) {
      if (name.empty()) continue;
      Text attributeQuery{
          xmlstringfromwchar_t(kTag, std::wstring(name.begin(), name.end()).c_str(), name.size())};
      XML_ATTRIBUTE2 *found = nullptr;
      FUZZ_CHECK(GetAttributeByName2(This, const_cast<XML_NODE2 *>(nodes[i]), attributeQuery.string,
                                     &found) == EFI_SUCCESS);
      FUZZ_CHECK(found && charsOf(found->Name) == name);
      break;
    }
  }
}

// The exported steps of the parser on the same text, for what they must
// survive; their results are only released.
void steps(const XML_STRING *document) {
  wchar_t *wide = xmlstringtowchar_t(document);
  if (!wide) return;
  isXML2(wide);
  if (wchar_t *name = getNodeName2(wide)) {
    free(getNodeContents2(wide, name));
    freeAttributes2(getNodeAttributes2(wide, name, kTag));
    wchar_t *text = static_cast<wchar_t *>(malloc((wcslen(wide) + 1) * sizeof(wchar_t)));
    FUZZ_CHECK(text);
    wcscpy(text, wide);
    free(getAndCleanNodeContents2(&text, name));
    XML_NODE2 *list = getNodeList2(&text, nullptr, kTag);
    FreeXMLData2(This, list);
    free(text);
    free(name);
  }
  wchar_t *cleaned = nullptr;
  if (removeComments(wide, &cleaned) == EFI_SUCCESS) FUZZ_CHECK(cleaned == wide);
  replaceCDATAMarkers2(wide);
  free(wide);
}

// The same 8-bit document as UTF-16 behind a byte-order mark and as wchar_t
// text: one tree, whichever way it came in.
void sameTreeEveryWay(std::string_view bytes, const Listing &expected) {
  if (bytes.size() >= 2 && (uint8_t(bytes[0]) == 0xFF || uint8_t(bytes[0]) == 0xFE)) return;
  bytes = bytes.substr(0, bytes.find('\0'));
  std::wstring wide(bytes.begin(), bytes.end());
  for (wchar_t &c : wide) c = wchar_t(uint8_t(c));
  XML_STRING asWide{XML_ENC_WCHAR, wide.data()};
  Tree fromWide{parse(&asWide)};
  FUZZ_CHECK(!fromWide.root == expected.empty());
  if (fromWide.root) expectSame(expected, listing(fromWide.root, true), "wchar_t document");
  for (bool bigEndian : {false, true}) {
    std::string units = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : bytes) units += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    units.append(2, '\0');
    XML_STRING asUtf16{XML_ENC_CHAR8, units.data()};
    Tree fromUtf16{parse(&asUtf16)};
    FUZZ_CHECK(!fromUtf16.root == expected.empty());
    if (fromUtf16.root) expectSame(expected, listing(fromUtf16.root, true), "UTF-16 document");
  }
}

// A UTF-8 document and its characters as wchar_t text: one tree, bad
// sequences read as U+FFFD either way.
void sameTreeAsWide(std::string_view bytes, const Listing &expected) {
  if (bytes.size() >= 2 && (uint8_t(bytes[0]) == 0xFF || uint8_t(bytes[0]) == 0xFE)) return;
  Document wide(XML_ENC_WCHAR, bytes);
  Tree fromWide{parse(&wide.string)};
  FUZZ_CHECK(!fromWide.root == expected.empty());
  if (fromWide.root)
    expectSame(expected, listing(fromWide.root, true), "UTF-8 document as wchar_t");
}

// wchar_t text and the same characters as UTF-16 behind either mark, passed
// with the UTF-8 tag: one tree, surrogate pairs combined.
void sameTreeAsUtf16(const std::wstring &wide, const Listing &expected) {
  for (bool bigEndian : {false, true}) {
    std::string units = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto put = [&](uint32_t u) {
      const char hi = char(u >> 8), lo = char(u & 0xFF);
      units += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (wchar_t w : wide) {
      const auto c = uint32_t(w);
      if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) || (c == 0xFEFF && units.size() == 2)) return;
      if (c >= 0x10000)
        put(0xD800 | (c - 0x10000) >> 10), put(0xDC00 | (c & 0x3FF));
      else
        put(c);
    }
    units.append(2, '\0');
    XML_STRING asUtf16{XML_ENC_UTF8, units.data()};
    Tree fromUtf16{parse(&asUtf16)};
    FUZZ_CHECK(!fromUtf16.root == expected.empty());
    if (fromUtf16.root) expectSame(expected, listing(fromUtf16.root, true), "UTF-16 document");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  silenceOutput();
  Document document(kTag, std::string_view(reinterpret_cast<const char *>(data), size));
  steps(&document.string);

  Tree tree{parse(&document.string)};
  if (kTag == XML_ENC_CHAR8)
    sameTreeEveryWay(document.bytes, tree.root ? listing(tree.root, true) : Listing());
  if (kTag == XML_ENC_UTF8)
    sameTreeAsWide(document.bytes, tree.root ? listing(tree.root, true) : Listing());
  if (kTag == XML_ENC_WCHAR)
    sameTreeAsUtf16(document.wide, tree.root ? listing(tree.root, true) : Listing());
  if (!tree.root) return 0;
  expectTagged(tree.root, kTag);
  std::vector<const XML_NODE2 *> nodes;
  const Listing parsed = listing(tree.root, true, &nodes);
  FUZZ_CHECK(parsed.size() == nodes.size() && parsed[0].named);

  // Compact form into every tag, read back, written again.
  for (uint32_t tag : kTags) {
    Text text{write(tree.root, tag, false)};
    const Listing expected = inTag(parsed, tag);
    if (!faithful(expected, true)) continue;
    Tree back{parse(text.string)};
    FUZZ_CHECK(back.root);
    expectSame(asWritten(expected), asWritten(listing(back.root, true)), "compact write");
    Text again{write(back.root, tag, false)};
    FUZZ_CHECK(charsOf(again.string) == charsOf(text.string));
  }

  // Re-encoded copies hold the same characters as far as the tag keeps them.
  for (uint32_t tag : kTags) {
    XML_NODE2 *copy = kUntouched;
    FUZZ_CHECK(ConvertEncodingXML2(This, tree.root, tag, &copy) == EFI_SUCCESS);
    Tree owned{copy};
    FUZZ_CHECK(copy && copy != tree.root);
    expectTagged(copy, tag);
    FUZZ_CHECK(listing(copy, true) == inTag(parsed, tag));
  }

  searches(tree.root, parsed, nodes);
  internalDebugPrintNode2(tree.root);

  // One node marked, the indented form read back without it; the writer
  // takes the marker off again.
  if (marked(parsed)) {
    Text indented{write(tree.root, kTag, true)};
    return 0;
  }
  const size_t chosen = size % parsed.size();
  XML_NODE2 *node = const_cast<XML_NODE2 *>(nodes[chosen]);
  FUZZ_CHECK((size & 1 ? MarkNodeCommented2(This, node)
                       : MarkNodeCommentedWithText2(This, node, "a--b-")) == EFI_SUCCESS);
  FUZZ_CHECK(node->Attributes && charsOf(node->Attributes->Name) == U"CMTNODE");
  // A marked node inside a commented one lies in the same comment; its
  // marker goes too.
  if (node->Children)
    FUZZ_CHECK(MarkNodeCommentedWithText2(This, node->Children, "-->") == EFI_SUCCESS);
  Text indented{write(tree.root, kTag, true)};
  expectSame(parsed, listing(tree.root, true), "tree after the indented write");
  if (faithful(parsed, true)) {
    expectOneCleanComment(charsOf(indented.string));
    Tree back{parse(indented.string)};
    if (chosen == 0) {
      FUZZ_CHECK(!back.root);
    } else {
      FUZZ_CHECK(back.root);
      expectWithout(parsed, chosen, listing(back.root, true));
    }
  }
  return 0;
}
