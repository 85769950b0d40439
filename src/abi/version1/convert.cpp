// Converting whole trees between the version-2 form (encoded strings) and
// the version-1 form (plain 8-bit texts): the shared tree copy, with the
// copying of a single text as the only difference between the directions.
#include <string.h>

#include "KestXMLDrv.h"
#include "tree/tree_copy.hpp"
#include "text/codec.hpp"

namespace kx::v1 {
namespace {

template <class Source>
char *newText8(Source source) noexcept {
  const size_t length = measure(XML_ENC_CHAR8, source);
  char *block = static_cast<char *>(::malloc(length + 1));
  if (!block) return nullptr;
  fill(XML_ENC_CHAR8, source, block);
  block[length] = '\0';
  return block;
}

// A version-2 string read by its own tag: 8-bit and UTF-8 bytes are kept
// as they are, wide characters are narrowed. A string without data, or
// under a tag without a text form, is the empty text. A missing string
// stays missing; false means memory ran out.
bool copyText(const XML_STRING *from, char *&to) noexcept {
  if (!from) return true;
  const size_t units = unitsOf(*from);
  if (units == kNoText)
    to = newText8(char8Span("", 0));
  else if (from->Encoding == XML_ENC_WCHAR)
    to = newText8(wideSpan(static_cast<const wchar_t *>(from->Data), units));
  else
    to = newText8(char8Span(from->Data, units));
  return to != nullptr;
}

bool copyText(const char *from, XML_STRING *&to) noexcept {
  if (!from) return true;
  to = newString(XML_ENC_CHAR8, char8Span(from, strlen(from)));
  return to != nullptr;
}

// Both directions take either text kind; overloads pick the conversion.
struct CopyText {
  template <class From, class To>
  bool operator()(const From *from, To *&to) const noexcept {
    return copyText(from, to);
  }
};

}  // namespace
}  // namespace kx::v1

extern "C" {

XML_NODE *convertXML2toXML1(const XML_NODE2 *Node) noexcept {
  return kx::copyTree<XML_NODE>(Node, nullptr, kx::v1::CopyText{});
}

XML_NODE2 *convertXML1toXML2(const XML_NODE *Node, XML_NODE2 *Parent) noexcept {
  return kx::copyTree<XML_NODE2>(Node, Parent, kx::v1::CopyText{});
}

}  // extern "C"
