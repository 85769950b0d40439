// Converting whole trees between the version-2 form (encoded strings) and
// the version-1 form (plain 8-bit texts): the shared tree copy, with the
// copying of a single text as the only difference between the directions.
#include <string.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"
#include "text/encodings.hpp"
#include "tree/tree_copy.hpp"
#include "tree/version1_tree.hpp"
#include "tree/version2_tree.hpp"

namespace kx::v1 {
namespace {

template <class Source>
char *newText8(Source source) noexcept {
  return static_cast<char *>(newBlock(XML_ENC_CHAR8, source));
}

// A version-2 string read in its own encoding: 8-bit and UTF-8 bytes are
// kept as they are, wide characters are narrowed. A string without data, or
// in an encoding that holds no text, is the empty text. A missing string
// stays missing; false means memory ran out.
bool copyString(const XML_STRING *from, char *&to) noexcept {
  if (!from) return true;
  const size_t units = unitsOf(*from);
  if (units == kNoText)
    to = newText8(char8Span("", 0));
  else if (isWideEncoding(from->Encoding))
    to = newText8(wideSpan(static_cast<const wchar_t *>(from->Data), units));
  else
    to = newText8(char8Span(from->Data, units));
  return to != nullptr;
}

bool copyString(const char *from, XML_STRING *&to) noexcept {
  if (!from) return true;
  to = Version2Tree::newText8(from, strlen(from));
  return to != nullptr;
}

// Both directions take either text kind; overloads pick the conversion.
struct CopyString {
  template <class From, class To>
  bool operator()(const From *from, To *&to) const noexcept {
    return copyString(from, to);
  }
};

}  // namespace
}  // namespace kx::v1

extern "C" {

XML_NODE *convertXML2toXML1(const XML_NODE2 *Node) noexcept {
  return kx::copyTree<XML_NODE>(Node, nullptr, kx::v1::CopyString{});
}

XML_NODE2 *convertXML1toXML2(const XML_NODE *Node, XML_NODE2 *Parent) noexcept {
  return kx::copyTree<XML_NODE2>(Node, Parent, kx::v1::CopyString{});
}

}  // extern "C"
