// Characters in and out of the three string forms: decoding one character
// from each source form, encoding one into each target form, and the
// measure-then-fill transcoding that every builder, conversion and tree
// string is made of. Header-only so the engine's hot loops inline it.
#pragma once

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "frame/memory.hpp"
#include "xmlstring/units.hpp"

namespace kx {

inline constexpr uint32_t kBadSequence = 0xFFFFFFFFu;
inline constexpr uint32_t kReplacement = 0xFFFDu;

// ---------------------------------------------------------------------------
// UTF-8 (the unrestricted 1-to-6-byte form)

// Decodes one character from [p, end). A bad sequence gives kBadSequence:
// a stray continuation byte, FE or FF costs one byte; a sequence broken by
// a byte that does not continue it stops at that byte, so the good
// character there is read next; an overlong form costs its whole length.
// A zero byte ends the text like end does. Requires p < end.
inline uint32_t decodeUtf8(const unsigned char *&p, const unsigned char *end) noexcept {
  const unsigned b = *p;
  if (b < 0x80) {
    ++p;
    return b;
  }
  unsigned length;
  uint32_t value;
  if ((b & 0xE0) == 0xC0) {
    length = 2, value = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, value = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, value = b & 0x07;
  } else if ((b & 0xFC) == 0xF8) {
    length = 5, value = b & 0x03;
  } else if ((b & 0xFE) == 0xFC) {
    length = 6, value = b & 0x01;
  } else {
    ++p;
    return kBadSequence;
  }
  const unsigned char *q = p + 1;
  for (unsigned i = 1; i < length; ++i, ++q) {
    if (q == end || (*q & 0xC0) != 0x80) {
      p = q;
      return kBadSequence;
    }
    value = (value << 6) | (*q & 0x3Fu);
  }
  p = q;
  static constexpr uint32_t kLeast[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  return value < kLeast[length] ? kBadSequence : value;
}

// Bytes needed for code point cp.
inline constexpr unsigned utf8Size(uint32_t cp) noexcept {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : cp < 0x200000 ? 4 : cp < 0x4000000 ? 5 : 6;
}

// Writes the bytes of cp (no terminator) and returns how many.
inline unsigned encodeUtf8(uint32_t cp, unsigned char *out) noexcept {
  static constexpr unsigned char kMarker[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  const unsigned n = utf8Size(cp);
  if (n == 1) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  for (unsigned i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = static_cast<unsigned char>(kMarker[n] | cp);
  return n;
}

// 8-bit text cannot hold a character above 0xFF: it becomes '?'.
inline constexpr unsigned char narrowTo8(uint32_t cp) noexcept {
  return cp > 0xFF ? static_cast<unsigned char>('?') : static_cast<unsigned char>(cp);
}

// ---------------------------------------------------------------------------
// Sources: a span of units of one form, read one character at a time.
// Each has next() (requires !done()) and a fast path hint.

struct Char8Source {
  const unsigned char *p, *end;
  bool done() const noexcept { return p == end; }
  uint32_t next() noexcept { return *p++; }
};

// Bad sequences read as U+FFFD so that no text is silently lost.
struct Utf8Source {
  const unsigned char *p, *end;
  bool done() const noexcept { return p == end; }
  uint32_t next() noexcept {
    const uint32_t c = decodeUtf8(p, end);
    return c == kBadSequence ? kReplacement : c;
  }
};

struct WideSource {
  const wchar_t *p, *end;
  bool done() const noexcept { return p == end; }
  uint32_t next() noexcept { return static_cast<uint32_t>(*p++); }
};

inline Char8Source char8Span(const void *data, size_t bytes) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  return {p, p + bytes};
}
inline Utf8Source utf8Span(const void *data, size_t bytes) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  return {p, p + bytes};
}
inline WideSource wideSpan(const wchar_t *data, size_t units) noexcept { return {data, data + units}; }

// ---------------------------------------------------------------------------
// Transcoding a source into a target tag (1, 2 or 4).

// Units of the target form that src takes (no terminator).
template <class Source>
size_t measure(uint32_t tag, Source src) noexcept {
  if constexpr (!__is_same(Source, Utf8Source)) {
    if (tag != XML_ENC_UTF8) return static_cast<size_t>(src.end - src.p);
  }
  size_t units = 0;
  while (!src.done()) {
    const uint32_t c = src.next();
    units += tag == XML_ENC_UTF8 ? utf8Size(c) : 1;
  }
  return units;
}

// Writes the characters of src into out (room for measure() units) and
// returns the units written.
template <class Source>
size_t fill(uint32_t tag, Source src, void *out) noexcept {
  if (tag == XML_ENC_WCHAR) {
    auto *w = static_cast<wchar_t *>(out);
    if constexpr (__is_same(Source, WideSource)) {
      const size_t n = static_cast<size_t>(src.end - src.p);
      memcpy(w, src.p, n * sizeof(wchar_t));
      return n;
    }
    size_t n = 0;
    while (!src.done()) w[n++] = static_cast<wchar_t>(src.next());
    return n;
  }
  auto *b = static_cast<unsigned char *>(out);
  size_t n = 0;
  if (tag == XML_ENC_CHAR8) {
    if constexpr (__is_same(Source, Char8Source)) {
      n = static_cast<size_t>(src.end - src.p);
      memcpy(b, src.p, n);
      return n;
    }
    while (!src.done()) b[n++] = narrowTo8(src.next());
    return n;
  }
  while (!src.done()) n += encodeUtf8(src.next(), b + n);
  return n;
}

// A new XML_STRING of tag (1, 2 or 4) holding src, its data block exactly
// the text plus a zero unit; NULL when memory runs out. An empty text under
// tag 2 is a record without data, as every tree string of that tag is.
template <class Source>
XML_STRING *newString(uint32_t tag, Source src) noexcept {
  Owned<XML_STRING> record(zalloc<XML_STRING>());
  if (!record) return nullptr;
  record->Encoding = tag;
  const size_t units = measure(tag, src);
  if (units == 0 && tag == XML_ENC_UTF8) return record.release();
  void *data = ::calloc(units + 1, unitSize(tag));
  if (!data) return nullptr;
  fill(tag, src, data);
  record->Data = data;
  return record.release();
}

}  // namespace kx
