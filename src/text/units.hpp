// What a tag means for the units of a string: their width, whether the tag
// has a text form at all, and how many units a string holds. Every string
// is measured through here so that no one reads one form through another's
// width.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"

namespace kx {

// Tags 1 and 2 are bytes, tag 4 is wchar_t; nothing else has text.
inline constexpr bool hasTextForm(uint32_t tag) noexcept {
  return tag == XML_ENC_CHAR8 || tag == XML_ENC_UTF8 || tag == XML_ENC_WCHAR;
}

inline constexpr size_t unitSize(uint32_t tag) noexcept {
  return tag == XML_ENC_WCHAR ? sizeof(wchar_t) : 1;
}

// Whether an empty text under tag is a record without data, as every empty
// UTF-8 string made here is; the others hold a lone terminator.
inline constexpr bool emptyHasNoData(uint32_t tag) noexcept { return tag == XML_ENC_UTF8; }

inline constexpr size_t kNoText = static_cast<size_t>(-1);

// Units before the terminator of text that exists, in a tag with a text form.
inline size_t unitsAt(const void *data, uint32_t tag) noexcept {
  return tag == XML_ENC_WCHAR ? wcslen(static_cast<const wchar_t *>(data))
                              : strlen(static_cast<const char *>(data));
}

// Units before the terminator, or kNoText for a record that holds no text
// (no data, or a tag without a text form).
inline size_t unitsOf(const XML_STRING &s) noexcept {
  if (!s.Data || !hasTextForm(s.Encoding)) return kNoText;
  return unitsAt(s.Data, s.Encoding);
}

// Bytes of the character a byte begins, by its lead bits alone; a
// continuation byte, FE or FF met where a character should begin counts as
// a character of one byte.
inline constexpr unsigned utf8LeadLength(unsigned char b) noexcept {
  return b < 0xC0   ? 1
         : b < 0xE0 ? 2
         : b < 0xF0 ? 3
         : b < 0xF8 ? 4
         : b < 0xFC ? 5
         : b < 0xFE ? 6
                    : 1;
}

// Characters of zero-terminated UTF-8 by lead bytes; a sequence cut short
// by the terminator still counts, and nothing after the terminator is read.
inline size_t utf8Count(const unsigned char *p) noexcept {
  size_t count = 0;
  for (;;) {
    const unsigned char b = *p;
    if (b == 0) return count;
    ++count;
    ++p;
    if (b < 0x80) continue;
    for (unsigned i = utf8LeadLength(b); i > 1; --i, ++p)
      if (*p == 0) return count;
  }
}

}  // namespace kx
