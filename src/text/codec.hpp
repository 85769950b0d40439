// Characters in and out of the encodings: decoding one character from
// each source encoding, encoding one into each target encoding, and the
// measure-then-fill transcoding that every builder, conversion and tree
// string is made of. Header-only so the engine's hot loops inline it.
//
// A source is a span of units of one encoding read one character at a time
// (done()/next()); a target is an encoding (1, 2 or 4). measure() counts the
// target units a source takes, fill() writes them, newBlock() allocates
// exactly that much once. Runs of ASCII take a fast path, so
// typical text costs little more than a copy.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/byte_scan.hpp"
#include "text/encodings.hpp"

namespace kx {

inline constexpr uint32_t kBadSequence = 0xFFFFFFFFu;
inline constexpr uint32_t kReplacement = 0xFFFDu;

// ---------------------------------------------------------------------------
// UTF-8 (unrestricted: sequences of 1 to 6 bytes)

// Decodes one character from [p, end). A bad sequence gives kBadSequence:
// a stray continuation byte, FE or FF costs one byte; a sequence broken by
// a byte that does not continue it stops at that byte, so the good
// character there is read next; an overlong sequence costs its whole length.
// A zero byte never continues a sequence, so zero-terminated text may pass
// end = nullptr and is never read past its terminator. Requires p < end
// (or *p != 0).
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
  return cp < 0x80        ? 1
         : cp < 0x800     ? 2
         : cp < 0x10000   ? 3
         : cp < 0x200000  ? 4
         : cp < 0x4000000 ? 5
                          : 6;
}

// Writes the bytes of cp (no terminator) and returns how many. Values of
// 0x80000000 and above keep the six-byte sequence, its lead byte FE or FF.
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
// Sources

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

// UTF-16 bytes of either order (the mark already skipped): a surrogate
// pair is one character, a lone surrogate reads as U+FFFD. Units are read
// byte by byte, so the data need not be aligned.
struct Utf16Source {
  const unsigned char *p, *end;  // end - p is even
  bool bigEndian;
  bool done() const noexcept { return p == end; }
  uint32_t unitAt(const unsigned char *u) const noexcept {
    return bigEndian ? (uint32_t{u[0]} << 8 | u[1]) : (uint32_t{u[1]} << 8 | u[0]);
  }
  uint32_t next() noexcept {
    const uint32_t u = unitAt(p);
    p += 2;
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && p != end) {
      const uint32_t low = unitAt(p);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += 2;
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return kReplacement;
  }
};

inline Char8Source char8Span(const void *data, size_t bytes) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  return {p, p + bytes};
}
inline Utf8Source utf8Span(const void *data, size_t bytes) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  return {p, p + bytes};
}
inline WideSource wideSpan(const wchar_t *data, size_t units) noexcept {
  return {data, data + units};
}
inline Utf16Source utf16Span(const void *data, size_t units, bool bigEndian) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  return {p, p + 2 * units, bigEndian};
}

// 16-bit units before the first zero unit of UTF-16 bytes.
inline size_t utf16Units(const void *data) noexcept {
  auto p = static_cast<const unsigned char *>(data);
  size_t n = 0;
  while (p[2 * n] | p[2 * n + 1]) ++n;
  return n;
}

// Copies the run of ASCII at a UTF-8 source's cursor as it is.
inline void copyAsciiRun(Utf8Source &src, unsigned char *out, size_t &n) noexcept {
  const size_t run = asciiRun(src.p, src.end);
  if (run) memcpy(out + n, src.p, run);
  n += run;
  src.p += run;
}

// ---------------------------------------------------------------------------
// Transcoding a source into a target encoding (1, 2 or 4).

// The most characters src can yield: one per unit it holds.
template <class Source>
size_t measureBound(const Source &src) noexcept {
  if constexpr (std::is_same_v<Source, Utf16Source>)
    return static_cast<size_t>(src.end - src.p) / 2;
  else
    return static_cast<size_t>(src.end - src.p);
}

// Units of the target encoding that src takes (no terminator).
template <class Source>
size_t measure(uint32_t encoding, Source src) noexcept {
  const bool toUtf8 = isUtf8Encoding(encoding);
  if constexpr (std::is_same_v<Source, Char8Source>) {
    size_t units = static_cast<size_t>(src.end - src.p);
    if (toUtf8)
      for (const unsigned char *q = src.p; q != src.end; ++q) units += *q >> 7;
    return units;
  } else if constexpr (std::is_same_v<Source, WideSource>) {
    if (!toUtf8) return static_cast<size_t>(src.end - src.p);
    size_t units = 0;
    for (const wchar_t *q = src.p; q != src.end; ++q) units += utf8Size(static_cast<uint32_t>(*q));
    return units;
  } else if constexpr (std::is_same_v<Source, Utf8Source>) {
    // An ASCII byte is one unit of every target.
    size_t units = 0;
    while (!src.done()) {
      const size_t run = asciiRun(src.p, src.end);
      units += run;
      src.p += run;
      if (src.done()) break;
      const uint32_t c = src.next();
      units += toUtf8 ? utf8Size(c) : 1;
    }
    return units;
  } else {
    size_t units = 0;
    while (!src.done()) {
      const uint32_t c = src.next();
      units += toUtf8 ? utf8Size(c) : 1;
    }
    return units;
  }
}

// Writes the characters of src into out (room for measure() units) and
// returns the units written.
template <class Source>
size_t fill(uint32_t encoding, Source src, void *out) noexcept {
  if (isWideEncoding(encoding)) {
    auto *w = static_cast<wchar_t *>(out);
    size_t n = 0;
    if constexpr (std::is_same_v<Source, WideSource>) {
      n = static_cast<size_t>(src.end - src.p);
      if (n) memcpy(w, src.p, n * sizeof(wchar_t));
      return n;
    } else if constexpr (std::is_same_v<Source, Char8Source>) {
      for (const unsigned char *q = src.p; q != src.end; ++q) w[n++] = static_cast<wchar_t>(*q);
      return n;
    } else if constexpr (std::is_same_v<Source, Utf8Source>) {
      while (!src.done()) {
        const unsigned char *runEnd = src.p + asciiRun(src.p, src.end);
        for (; src.p != runEnd; ++src.p) w[n++] = static_cast<wchar_t>(*src.p);
        if (!src.done()) w[n++] = static_cast<wchar_t>(src.next());
      }
      return n;
    }
    while (!src.done()) w[n++] = static_cast<wchar_t>(src.next());
    return n;
  }
  auto *b = static_cast<unsigned char *>(out);
  size_t n = 0;
  if (isChar8Encoding(encoding)) {
    if constexpr (std::is_same_v<Source, Char8Source>) {
      n = static_cast<size_t>(src.end - src.p);
      if (n) memcpy(b, src.p, n);
      return n;
    } else if constexpr (std::is_same_v<Source, WideSource>) {
      for (const wchar_t *q = src.p; q != src.end; ++q)
        b[n++] = narrowTo8(static_cast<uint32_t>(*q));
      return n;
    } else if constexpr (std::is_same_v<Source, Utf8Source>) {
      while (!src.done()) {
        copyAsciiRun(src, b, n);
        if (!src.done()) b[n++] = narrowTo8(src.next());
      }
      return n;
    }
    while (!src.done()) b[n++] = narrowTo8(src.next());
    return n;
  }
  if constexpr (std::is_same_v<Source, Char8Source>) {
    while (!src.done()) {
      const size_t run = asciiRun(src.p, src.end);
      if (run) memcpy(b + n, src.p, run);
      n += run;
      src.p += run;
      for (; !src.done() && *src.p >= 0x80; ++src.p) {
        b[n++] = static_cast<unsigned char>(0xC0 | (*src.p >> 6));
        b[n++] = static_cast<unsigned char>(0x80 | (*src.p & 0x3F));
      }
    }
    return n;
  } else if constexpr (std::is_same_v<Source, Utf8Source>) {
    while (!src.done()) {
      copyAsciiRun(src, b, n);
      if (!src.done()) n += encodeUtf8(src.next(), b + n);
    }
    return n;
  }
  while (!src.done()) n += encodeUtf8(src.next(), b + n);
  return n;
}

// A new zero-terminated block of the encoding's units (1, 2 or 4) holding
// src, of exactly the text plus the terminator; NULL when memory runs out.
// *units receives the text's length when given.
//
// A decoding source never yields more characters than it has units, so
// into an encoding of one unit per character it is decoded once into a
// block of that bound, which is then cut to size (in place); every other
// pair is cheap to measure first.
template <class Source>
void *newBlock(uint32_t encoding, Source src, size_t *units = nullptr) noexcept {
  constexpr bool decodes =
      std::is_same_v<Source, Utf8Source> || std::is_same_v<Source, Utf16Source>;
  const bool onePass = decodes && !isUtf8Encoding(encoding);
  size_t n = onePass ? measureBound(src) : measure(encoding, src);
  const size_t width = unitSize(encoding);
  if (n >= static_cast<size_t>(PTRDIFF_MAX) / width) return nullptr;
  void *data = ::malloc((n + 1) * width);
  if (!data) return nullptr;
  if (onePass) {
    const size_t bound = n;
    n = fill(encoding, src, data);
    if (n < bound) {
      // Shrinking cannot fail in practice; if it did, the larger block is still good.
      if (void *exact = ::realloc(data, (n + 1) * width)) data = exact;
    }
  } else {
    fill(encoding, src, data);
  }
  terminateAt(data, encoding, n);
  if (units) *units = n;
  return data;
}

}  // namespace kx
