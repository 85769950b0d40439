// Conversions whose result is a plain zero-terminated block rather than a
// record: widening 8-bit text, narrowing wchar_t text, widening any string.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"
#include "text/encoders.hpp"
#include "text/encodings.hpp"

extern "C" wchar_t *asciiTowchar(const char *Text) noexcept {
  if (!Text) return nullptr;
  return static_cast<wchar_t *>(kx::newBlock(XML_ENC_WCHAR, kx::char8Span(Text, strlen(Text))));
}

extern "C" char *unicodeToAscii(const wchar_t *Text) noexcept {
  if (!Text) return nullptr;
  return static_cast<char *>(kx::newBlock(XML_ENC_CHAR8, kx::wideSpan(Text, wcslen(Text))));
}

extern "C" wchar_t *xmlstringtowchar_t(const XML_STRING *String) noexcept {
  const size_t units = String ? kx::unitsOf(*String) : kx::kNoText;
  if (units == kx::kNoText) return nullptr;
  return kx::withSource(String->Encoding, String->Data, units, [](auto src) {
    return static_cast<wchar_t *>(kx::newBlock(XML_ENC_WCHAR, src));
  });
}
