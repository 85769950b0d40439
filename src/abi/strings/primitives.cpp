// The XML_STRING record itself: measuring, duplicating, allocating and
// releasing. Every operation dispatches on the encoding; an unlisted
// encoding is not an error but a record without text.
#include <stdint.h>
#include <string.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/encodings.hpp"
#include "text/string_factory.hpp"

extern "C" const XML_STRING xmlString1Space = {XML_ENC_CHAR8, const_cast<char *>(" ")};
extern "C" const XML_STRING xmlString4Spaces = {XML_ENC_CHAR8, const_cast<char *>("    ")};

extern "C" uint64_t utf8len(const char *Text) noexcept {
  return Text ? kx::utf8Count(reinterpret_cast<const unsigned char *>(Text)) : 0;
}

// Characters for UTF-8, units for the other encodings.
extern "C" uint64_t xmlstrlen(const XML_STRING *String) noexcept {
  if (!String) return 0;
  if (kx::isUtf8Encoding(String->Encoding)) return utf8len(static_cast<const char *>(String->Data));
  const size_t units = kx::unitsOf(*String);
  return units == kx::kNoText ? 0 : units;
}

extern "C" XML_STRING *xmlstrdupe(const XML_STRING *String) noexcept {
  if (!String) return nullptr;
  kx::Owned<XML_STRING> copy(kx::newEmptyRecord(String->Encoding));
  if (!copy) return nullptr;
  const size_t units = kx::unitsOf(*String);
  if (units != kx::kNoText) {
    const size_t bytes = (units + 1) * kx::unitSize(String->Encoding);
    void *data = ::malloc(bytes);
    if (!data) return nullptr;
    memcpy(data, String->Data, bytes);
    copy->Data = data;
  }
  return copy.release();
}

extern "C" XML_STRING *xmlstringalloc(uint32_t Encoding, uint64_t Count) noexcept {
  kx::Owned<XML_STRING> record(kx::newEmptyRecord(Encoding));
  if (!record) return nullptr;
  if (kx::isTextEncoding(Encoding)) {
    // No block can be larger than PTRDIFF_MAX bytes; refusing here also
    // keeps the byte size from overflowing.
    const size_t width = kx::unitSize(Encoding);
    if (Count > static_cast<uint64_t>(PTRDIFF_MAX) / width) return nullptr;
    void *data = ::calloc(Count ? Count : 1, width);
    if (!data) return nullptr;
    record->Data = data;
  }
  return record.release();
}

extern "C" void xmlstringfree(XML_STRING *String) noexcept {
  if (!String) return;
  ::free(String->Data);
  ::free(String);
}
