// The serializer's exported building blocks, for callers that assemble
// element text themselves: the markup table, the attribute writer and the
// working-buffer growth. The library's own writer builds its text in one
// buffer and needs none of them.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/bounded_append.hpp"
#include "text/encoders.hpp"
#include "tree/version2_tree.hpp"
#include "write/writer.hpp"

extern "C" const XML_STRING constsv2Prefix[8] = {
    {XML_ENC_CHAR8, const_cast<char *>("<")},     {XML_ENC_CHAR8, const_cast<char *>("/>")},
    {XML_ENC_CHAR8, const_cast<char *>(">")},     {XML_ENC_CHAR8, const_cast<char *>("</")},
    {XML_ENC_CHAR8, const_cast<char *>(" ")},     {XML_ENC_CHAR8, const_cast<char *>("\n")},
    {XML_ENC_CHAR8, const_cast<char *>("<!-- ")}, {XML_ENC_CHAR8, const_cast<char *>(" -->")},
};

namespace {

constexpr uint64_t kGrowth = 4096;

// Appends units to the buffer's text: for bytes bounded as strlcat bounds
// them by size (the block's whole size), for wchar_t whole (the caller
// vouches for the room).
template <class Unit>
void appendTo(XML_STRING *buffer, uint64_t size, const Unit *units, size_t n) noexcept {
  if constexpr (sizeof(Unit) == 1) {
    kx::boundedAppend(static_cast<char *>(buffer->Data), reinterpret_cast<const char *>(units), n,
                      static_cast<size_t>(size));
  } else {
    wchar_t *text = static_cast<wchar_t *>(buffer->Data);
    const size_t length = wcslen(text);
    memcpy(text + length, units, n * sizeof(wchar_t));
    text[length + n] = L'\0';
  }
}

}  // namespace

extern "C" void catAttrib2(const XML_ATTRIBUTE2 *Attribute, uint64_t Size,
                           XML_STRING *Buffer) noexcept {
  if (!Attribute || !Buffer || !Buffer->Data || !kx::isTextEncoding(Buffer->Encoding)) return;
  kx::withEncoder(Buffer->Encoding, [&](auto encoder) {
    using Encoder = decltype(encoder);
    kx::OutputText<Encoder> piece;
    for (const XML_ATTRIBUTE2 *a = Attribute; a; a = a->Next)
      if (kx::TreeWriter<XML_NODE2, Encoder>::writeAttribute(piece, a) != kx::Status::kOk) return 0;
    // An attribute list is appended whole or not at all.
    appendTo(Buffer, Size, piece.data(), piece.size());
    return 0;
  });
}

extern "C" XML_STRING *extendBuffer(uint64_t *Room, XML_STRING *Buffer,
                                    uint64_t *Capacity) noexcept {
  if (!Buffer || !Room) {
    xmlstringfree(Buffer);
    return nullptr;
  }
  const kx::TreeText text = kx::textOf(Buffer);
  const size_t units = text.units();
  XML_STRING *bigger = xmlstringalloc(Buffer->Encoding, units + kGrowth);
  if (bigger && bigger->Data && units)
    memcpy(bigger->Data, text.data, units * kx::unitSize(text.encoding));
  xmlstringfree(Buffer);
  if (!bigger) return nullptr;
  if (Capacity) *Capacity = units + kGrowth;
  *Room = kGrowth;
  return bigger;
}

extern "C" XML_STRING *checkforoverflow2(uint64_t *Room, XML_STRING *Buffer,
                                         uint64_t *Capacity) noexcept {
  // A room that went below zero wraps to a large count and grows the buffer too.
  if (Room && *Room >= 1 && *Room < kGrowth) return Buffer;
  return extendBuffer(Room, Buffer, Capacity);
}
