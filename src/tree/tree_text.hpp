// A read-only view of one tree string, whatever the tree: a version-2
// XML_STRING read by its own tag, or a version-1 plain 8-bit text. The
// writer, the searches, the copier and the printers all read strings through
// here, so none of them ever reads one form through another's unit width.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"
#include "text/units.hpp"

namespace kx {

struct TreeText {
  const void *data = nullptr;  // zero-terminated units of tag; NULL is the empty text
  uint32_t tag = XML_ENC_CHAR8;
  bool present = false;  // false: there is no record at all

  // Units before the terminator.
  size_t units() const noexcept { return data ? unitsAt(data, tag) : 0; }
  bool empty() const noexcept {
    if (!data) return true;
    return tag == XML_ENC_WCHAR ? *static_cast<const wchar_t *>(data) == 0
                                : *static_cast<const char *>(data) == 0;
  }
};

// A record of a tag without a text form holds the empty text.
inline TreeText textOf(const XML_STRING *s) noexcept {
  if (!s) return {};
  if (!hasTextForm(s->Encoding)) return {nullptr, XML_ENC_CHAR8, true};
  return {s->Data, s->Encoding, true};
}
inline TreeText textOf(const char *s) noexcept { return {s, XML_ENC_CHAR8, s != nullptr}; }

// Calls f(source) with the codec source that reads t by its own tag.
template <class F>
decltype(auto) withSource(const TreeText &t, size_t units, F &&f) noexcept {
  switch (t.tag) {
    case XML_ENC_UTF8:
      return f(utf8Span(t.data, units));
    case XML_ENC_WCHAR:
      return f(wideSpan(static_cast<const wchar_t *>(t.data), units));
    default:
      return f(char8Span(t.data, units));
  }
}

// Character-by-character equality of two texts, each read by its own tag.
inline bool sameCharacters(const TreeText &a, const TreeText &b) noexcept {
  // One unit is one character here, so the units compare as they stand and
  // the comparison stops at the first difference. UTF-8 is decoded: two
  // different bad sequences both read as U+FFFD.
  if (a.tag == b.tag && a.tag != XML_ENC_UTF8) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return a.tag == XML_ENC_WCHAR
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
