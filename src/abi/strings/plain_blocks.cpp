// Conversions whose result is a plain zero-terminated block rather than a
// record: widening 8-bit text, narrowing wchar_t text, widening any string.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"

extern "C" wchar_t *asciiTowchar(const char *Text) noexcept {
  if (!Text) return nullptr;
  return static_cast<wchar_t *>(kx::newBlock(XML_ENC_WCHAR, kx::char8Span(Text, strlen(Text))));
}

extern "C" char *unicodeToAscii(const wchar_t *Text) noexcept {
  if (!Text) return nullptr;
  return static_cast<char *>(kx::newBlock(XML_ENC_CHAR8, kx::wideSpan(Text, wcslen(Text))));
}

extern "C" wchar_t *xmlstringtowchar_t(const XML_STRING *String) noexcept {
  if (!String || !String->Data) return nullptr;
  const void *data = String->Data;
  switch (String->Encoding) {
    case XML_ENC_CHAR8:
      return asciiTowchar(static_cast<const char *>(data));
    case XML_ENC_UTF8:
      return static_cast<wchar_t *>(
          kx::newBlock(XML_ENC_WCHAR, kx::utf8Span(data, strlen(static_cast<const char *>(data)))));
    case XML_ENC_WCHAR: {
      auto *w = static_cast<const wchar_t *>(data);
      return static_cast<wchar_t *>(kx::newBlock(XML_ENC_WCHAR, kx::wideSpan(w, wcslen(w))));
    }
    default:
      return nullptr;
  }
}
