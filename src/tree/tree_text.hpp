// A read-only view of one tree string, whatever the tree: a version-2
// XML_STRING read in its own encoding, or a version-1 plain 8-bit text. The
// writer, the searches, the copier and the printers all read strings through
// here, so none of them ever reads one encoding through another's unit width.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/encoders.hpp"
#include "text/encodings.hpp"

namespace kx {

struct TreeText {
  const void *data = nullptr;  // zero-terminated units of the encoding; NULL is the empty text
  uint32_t encoding = XML_ENC_CHAR8;
  bool present = false;  // false: there is no record at all

  // Units before the terminator.
  size_t units() const noexcept { return data ? unitsAt(data, encoding) : 0; }
  // The first unit, 0 for the empty text.
  uint32_t firstUnit() const noexcept {
    if (!data) return 0;
    return isWideEncoding(encoding) ? static_cast<uint32_t>(*static_cast<const wchar_t *>(data))
                                    : *static_cast<const unsigned char *>(data);
  }
  bool empty() const noexcept { return firstUnit() == 0; }
  // Whether the ASCII character c stands in the text. ASCII never occurs
  // inside a multi-byte UTF-8 sequence, so a byte search finds it in 8-bit
  // and UTF-8 text alike.
  bool holds(char c) const noexcept {
    if (!data) return false;
    if (isWideEncoding(encoding))
      return wcschr(static_cast<const wchar_t *>(data), static_cast<wchar_t>(c)) != nullptr;
    return strchr(static_cast<const char *>(data), c) != nullptr;
  }
};

// A record in an encoding that holds no text holds the empty text.
inline TreeText textOf(const XML_STRING *s) noexcept {
  if (!s) return {};
  if (!isTextEncoding(s->Encoding)) return {nullptr, XML_ENC_CHAR8, true};
  return {s->Data, s->Encoding, true};
}
inline TreeText textOf(const char *s) noexcept { return {s, XML_ENC_CHAR8, s != nullptr}; }

// Calls f(source) with the codec source that reads t in its own encoding.
template <class F>
decltype(auto) withSource(const TreeText &t, size_t units, F &&f) noexcept {
  return withSource(t.encoding, t.data, units, static_cast<F &&>(f));
}

// Character-by-character equality of two texts, each read in its own encoding.
inline bool sameCharacters(const TreeText &a, const TreeText &b) noexcept {
  // One unit is one character here, so the units compare as they stand and
  // the comparison stops at the first difference. UTF-8 is decoded: two
  // different bad sequences both read as U+FFFD.
  if (a.encoding == b.encoding && !isUtf8Encoding(a.encoding)) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return isWideEncoding(a.encoding)
               ? wcscmp(static_cast<const wchar_t *>(a.data),
                        static_cast<const wchar_t *>(b.data)) == 0
               : strcmp(static_cast<const char *>(a.data), static_cast<const char *>(b.data)) == 0;
  }
  const size_t na = a.units(), nb = b.units();
  return withSource(a, na, [&](auto sa) {
    return withSource(b, nb, [&](auto sb) {
      while (!sa.done() && !sb.done())
        if (sa.next() != sb.next()) return false;
      return sa.done() && sb.done();
    });
  });
}

inline bool sameCharacters(const TreeText &a, const char *ascii) noexcept {
  return sameCharacters(a, textOf(ascii));
}

}  // namespace kx
