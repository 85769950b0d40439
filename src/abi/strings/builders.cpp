// Building a new XML_STRING in a wanted encoding from wchar_t, 8-bit or
// UTF-8 text. Each is one measured, exact-size allocation: the cost is
// linear in the text whatever its characters.
//
// Where a length says how many units to read, reading also stops at a zero
// unit, so a length longer than the text never reads past its terminator.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/encodings.hpp"
#include "text/string_factory.hpp"

namespace {

constexpr uint64_t kRefusedLength = static_cast<uint64_t>(-1);

}  // namespace

// An encoding that holds no text gives a record without data. In 8-bit
// text the whole text is narrowed, whatever the length says.
extern "C" XML_STRING *xmlstringfromwchar_t(uint32_t Encoding, const wchar_t *Source,
                                            uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  const size_t units = kx::isChar8Encoding(Encoding) ? wcslen(Source) : wcsnlen(Source, Length);
  return kx::newString(Encoding, kx::wideSpan(Source, units));
}

// In wchar_t text the whole text is widened, whatever the length says.
extern "C" XML_STRING *xmlstringfromchar8(uint32_t Encoding, const char *Source,
                                          uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  const size_t bytes = kx::isWideEncoding(Encoding) ? strlen(Source) : strnlen(Source, Length);
  return kx::newString(Encoding, kx::char8Span(Source, bytes));
}

// In UTF-8 the bytes are copied as they are (at most Length of them);
// every other encoding decodes the whole text, a bad sequence becoming
// U+FFFD. A UTF-16 string keeps its encoding and holds wchar_t text.
extern "C" XML_STRING *xmlstringfromUtf8(uint32_t Encoding, const char *Source,
                                         uint64_t Length) noexcept {
  if (!Source || Length == kRefusedLength) return nullptr;
  if (kx::isUtf8Encoding(Encoding)) {
    const size_t bytes = strnlen(Source, Length);
    if (bytes == 0) return kx::newEmptyRecord(XML_ENC_UTF8);
    XML_STRING *copy = kx::newString(XML_ENC_CHAR8, kx::char8Span(Source, bytes));
    if (copy) copy->Encoding = XML_ENC_UTF8;
    return copy;
  }
  const auto text = kx::utf8Span(Source, strlen(Source));
  if (!kx::isUtf16Encoding(Encoding)) return kx::newString(Encoding, text);
  XML_STRING *wide = kx::newString(XML_ENC_WCHAR, text);
  if (wide) wide->Encoding = XML_ENC_UTF16;
  return wide;
}
