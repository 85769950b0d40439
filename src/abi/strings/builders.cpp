// Building a new XML_STRING of a wanted tag from wchar_t, 8-bit or UTF-8
// text. Each is one measured, exact-size allocation: the cost is linear in
// the text whatever its characters.
//
// Where a length says how many units to read, reading also stops at a zero
// unit, so a length longer than the text never reads past its terminator.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/string_factory.hpp"

namespace {

constexpr uint64_t kRefusedLength = static_cast<uint64_t>(-1);

template <class Source>
XML_STRING *build(uint32_t tag, Source src) noexcept {
  if (kx::hasTextForm(tag)) return kx::newString(tag, src);
  // A tag without a text form gives a record without data.
  XML_STRING *record = kx::zalloc<XML_STRING>();
  if (record) record->Encoding = tag;
  return record;
}

}  // namespace

// Under tag 1 the whole text is narrowed, whatever the length says.
extern "C" XML_STRING *xmlstringfromwchar_t(uint32_t Encoding, const wchar_t *Source,
                                            uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  const size_t units = Encoding == XML_ENC_CHAR8 ? wcslen(Source) : wcsnlen(Source, Length);
  return build(Encoding, kx::wideSpan(Source, units));
}

// Under tag 4 the whole text is widened, whatever the length says.
extern "C" XML_STRING *xmlstringfromchar8(uint32_t Encoding, const char *Source,
                                          uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  const size_t bytes = Encoding == XML_ENC_WCHAR ? strlen(Source) : strnlen(Source, Length);
  return build(Encoding, kx::char8Span(Source, bytes));
}

// Under tag 2 the bytes are copied as they are (at most Length of them);
// every other tag decodes the whole text, a bad sequence becoming U+FFFD.
// Tag 3 keeps its tag and holds wchar_t text.
extern "C" XML_STRING *xmlstringfromUtf8(uint32_t Encoding, const char *Source,
                                         uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  if (Encoding == XML_ENC_UTF8) {
    const size_t bytes = strnlen(Source, Length);
    if (bytes == 0) return build(XML_ENC_UTF8, kx::char8Span(Source, 0));
    XML_STRING *copy = kx::newString(XML_ENC_CHAR8, kx::char8Span(Source, bytes));
    if (copy) copy->Encoding = XML_ENC_UTF8;
    return copy;
  }
  const auto text = kx::utf8Span(Source, strlen(Source));
  if (Encoding != XML_ENC_UTF16) return build(Encoding, text);
  XML_STRING *wide = kx::newString(XML_ENC_WCHAR, text);
  if (wide) wide->Encoding = XML_ENC_UTF16;
  return wide;
}
