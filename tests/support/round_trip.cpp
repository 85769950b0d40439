/*
 * Checks that writing a tree and parsing the text gives an equal tree, first in compact and then
 * in indented form. Callers can ask writtenAsIs beforehand whether a tree's texts are able to
 * survive the trip. Each written text and parsed tree is owned for one pass, so early failure
 * returns release them too.
 */
#include "round_trip.hpp"

#include <string>
#include <vector>

#include "tree_build.hpp"
#include "tree_equal.hpp"

namespace kxtest {
namespace {

std::string printable(const XML_STRING *s) {
  std::string out;
  for (char32_t c : readString(s)) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

// Siblings are followed in the inner loop and child chains wait in a vector, so a deep tree uses
// no call stack. Content is tested only on nodes without children, attribute values on every node
// visited.
bool writtenAsIs(const XML_NODE2 *tree) {
  auto trimmable = [](char32_t c) { return c == U' ' || c == U'\t'; };
  std::vector<const XML_NODE2 *> chains{tree};
  while (!chains.empty()) {
    const XML_NODE2 *n = chains.back();
    chains.pop_back();
    for (; n; n = n->Next) {
      const std::u32string content = readString(n->Content);
      if (!n->Children && !content.empty() &&
          (trimmable(content.front()) || trimmable(content.back())))
        return false;
      for (const XML_ATTRIBUTE2 *a = n->Attributes; a; a = a->Next) {
        const std::u32string value = readString(a->Value);
        if (value.find(U'"') != value.npos && value.find(U'\'') != value.npos) return false;
      }
      if (n->Children) chains.push_back(n->Children);
    }
  }
  return true;
}

::testing::AssertionResult roundTrips(XML_NODE2 *tree, const XML_NODE2 *expected) {
  const KEST_EFI_XML_PROTOCOL2 *v2 = &gParserInternalXML2;
  // The root must have a name, as its tag selects the encoding of the output.
  const uint32_t tag = tree->Name->Encoding;
  // The indented write consumes markers, so it comes second.
  for (bool indented : {false, true}) {
    XML_STRING *text = nullptr;
    const EFI_STATUS written = indented ? v2->NodeToXMLv2wIndents_Comments(v2, tree, tag, &text)
                                        : v2->NodeToXMLv2(v2, tree, tag, &text);
    if (written != EFI_SUCCESS) return ::testing::AssertionFailure() << "write failed: " << written;
    String owned(text);
    XML_NODE2 *back = nullptr;
    const EFI_STATUS parsed = v2->XMLParseDocv2(v2, text, &back);
    if (parsed != EFI_SUCCESS)
      return ::testing::AssertionFailure() << "parse failed on " << printable(text);
    Tree ownedBack(back);
    // Without expected, the reference is the tree as the write just left it.
    auto same = equalTrees(expected ? expected : tree, back,
                           indented ? ParentContent::WhitespaceOnly : ParentContent::Empty);
    if (!same)
      return same << "\n  " << (indented ? "indented" : "compact") << " text: " << printable(text);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kxtest
