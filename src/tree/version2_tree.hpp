// The version-2 tree form: XML_NODE2 and XML_ATTRIBUTE2 records whose
// strings carry their own encoding.
#pragma once

#include <wchar.h>

#include "text/codec.hpp"
#include "tree/listing.hpp"
#include "tree/tree_form.hpp"

namespace kx {

template <>
struct TreeForm<XML_NODE2> : FormRecords<XML_NODE2, XML_ATTRIBUTE2, XML_STRING> {
  uint32_t encoding;  // of the strings text() makes: the document's

  explicit TreeForm(uint32_t stringEncoding = XML_ENC_CHAR8) noexcept : encoding(stringEncoding) {}

  template <class Unit>
  XML_STRING *text(const Span<Unit> *spans, size_t count) const noexcept {
    return newTreeString(encoding, spans, count);
  }
  static XML_STRING *newText8(const char *text, size_t n) noexcept {
    return newString(XML_ENC_CHAR8, char8Span(text, n));
  }
  static TreeText textOf(const XML_STRING *s) noexcept { return kx::textOf(s); }

  static void release(XML_NODE2 *node) noexcept { releaseNodes(node); }
  static void release(XML_ATTRIBUTE2 *attribute) noexcept { releaseAttributes(attribute); }
  static void release(XML_STRING *string) noexcept { releaseString(string); }
  static void releaseAttribute(XML_ATTRIBUTE2 *a) noexcept {
    releaseString(a->Name);
    releaseString(a->Value);
    ::free(a);
  }

  // Every string is read in its own encoding and shown in the locale's
  // multibyte encoding, so one tree prints the same listing in every
  // encoding; a node has a content line whenever it has a content record,
  // even an empty one.
  static void show(const XML_STRING *s) noexcept {
    const TreeText t = kx::textOf(s);
    mbstate_t state{};
    withSource(t, t.units(), [&](auto src) {
      while (!src.done()) putLocaleCharacter(src.next(), state);
      return 0;
    });
  }
  static bool hasContentLine(const XML_NODE2 *n) noexcept { return n->Content != nullptr; }
};

using Version2Tree = TreeForm<XML_NODE2>;

}  // namespace kx
