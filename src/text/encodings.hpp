// What an encoding means for the units of a string: their width, whether
// the encoding holds text at all, and how many units a string holds. This
// is the one place that tests an encoding's value (the switches that pick
// a decoder or an encoder for one are in encoders.hpp); every string is
// measured through here, so that no one reads one encoding through
// another's width.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"

namespace kx {

// 8-bit and UTF-8 text are bytes, wchar_t text is wide units; no other
// encoding holds text (UTF-16 arrives only behind its byte-order mark).
inline constexpr bool isChar8Encoding(uint32_t encoding) noexcept {
  return encoding == XML_ENC_CHAR8;
}
inline constexpr bool isUtf8Encoding(uint32_t encoding) noexcept {
  return encoding == XML_ENC_UTF8;
}
inline constexpr bool isUtf16Encoding(uint32_t encoding) noexcept {
  return encoding == XML_ENC_UTF16;
}
inline constexpr bool isWideEncoding(uint32_t encoding) noexcept {
  return encoding == XML_ENC_WCHAR;
}
inline constexpr bool isByteEncoding(uint32_t encoding) noexcept {
  return isChar8Encoding(encoding) || isUtf8Encoding(encoding);
}
inline constexpr bool isTextEncoding(uint32_t encoding) noexcept {
  return isByteEncoding(encoding) || isWideEncoding(encoding);
}

inline constexpr size_t unitSize(uint32_t encoding) noexcept {
  return isWideEncoding(encoding) ? sizeof(wchar_t) : 1;
}

// Whether an empty text in the encoding is a record without data, as every
// empty UTF-8 string made here is; the others hold a lone terminator.
inline constexpr bool emptyHasNoData(uint32_t encoding) noexcept {
  return isUtf8Encoding(encoding);
}

inline constexpr size_t kNoText = static_cast<size_t>(-1);

// Units before the terminator of text that exists, in a text encoding.
inline size_t unitsAt(const void *data, uint32_t encoding) noexcept {
  return isWideEncoding(encoding) ? wcslen(static_cast<const wchar_t *>(data))
                                  : strlen(static_cast<const char *>(data));
}

// The same, looking at no more than bound units.
inline size_t unitsWithin(const void *data, uint32_t encoding, size_t bound) noexcept {
  return isWideEncoding(encoding) ? wcsnlen(static_cast<const wchar_t *>(data), bound)
                                  : strnlen(static_cast<const char *>(data), bound);
}

// Writes the zero unit after the first at units of data.
inline void terminateAt(void *data, uint32_t encoding, size_t at) noexcept {
  if (isWideEncoding(encoding))
    static_cast<wchar_t *>(data)[at] = 0;
  else
    static_cast<unsigned char *>(data)[at] = 0;
}

// Units before the terminator, or kNoText for a record that holds no text
// (no data, or an encoding that holds none).
inline size_t unitsOf(const XML_STRING &s) noexcept {
  if (!s.Data || !isTextEncoding(s.Encoding)) return kNoText;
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
