// The switches over an encoding, each written once: withSource picks the
// codec source that reads a text in its encoding, withEncoder the encoder
// that writes one. An encoder (8-bit, UTF-8, wchar_t) names its unit type
// and encoding, how many units a character takes and how one is put. The
// bounded copy below and the writer's output are written over encoders; a
// runtime encoding is turned into an encoder once per call, so that every
// loop runs on one fixed unit type and encoding.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"
#include "text/encodings.hpp"

namespace kx {

struct Char8Encoder {
  using Unit = unsigned char;
  static constexpr uint32_t kEncoding = XML_ENC_CHAR8;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t count(uint32_t) noexcept { return 1; }
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = narrowTo8(c), 1; }
};
struct Utf8Encoder {
  using Unit = unsigned char;
  static constexpr uint32_t kEncoding = XML_ENC_UTF8;
  static constexpr size_t kMaxUnitsPerChar = 6;
  static size_t count(uint32_t c) noexcept { return utf8Size(c); }
  static size_t put(uint32_t c, Unit *out) noexcept { return encodeUtf8(c, out); }
};
struct WideEncoder {
  using Unit = wchar_t;
  static constexpr uint32_t kEncoding = XML_ENC_WCHAR;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t count(uint32_t) noexcept { return 1; }
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = static_cast<wchar_t>(c), 1; }
};

// Calls f(Encoder{}) for encoding 1, 2 or 4; the caller has checked it.
template <class F>
decltype(auto) withEncoder(uint32_t encoding, F &&f) noexcept {
  switch (encoding) {
    case XML_ENC_UTF8:
      return f(Utf8Encoder{});
    case XML_ENC_WCHAR:
      return f(WideEncoder{});
    default:
      return f(Char8Encoder{});
  }
}

// Calls f(source) with the codec source over units of data in encoding 1,
// 2 or 4 (any other is read as 8-bit text).
template <class F>
decltype(auto) withSource(uint32_t encoding, const void *data, size_t units, F &&f) noexcept {
  switch (encoding) {
    case XML_ENC_UTF8:
      return f(utf8Span(data, units));
    case XML_ENC_WCHAR:
      return f(wideSpan(static_cast<const wchar_t *>(data), units));
    default:
      return f(char8Span(data, units));
  }
}

// Writes whole characters of src while they fit in budget target units and
// returns the units written; a character that would not fit whole ends the
// copy, so a bounded copy never leaves half a UTF-8 sequence.
template <class Source>
size_t fillUpTo(uint32_t encoding, Source src, void *out, size_t budget) noexcept {
  return withEncoder(encoding, [&](auto encoder) {
    using Encoder = decltype(encoder);
    auto *w = static_cast<typename Encoder::Unit *>(out);
    size_t n = 0;
    while (!src.done()) {
      Source ahead = src;
      const uint32_t c = ahead.next();
      if (Encoder::count(c) > budget - n) break;
      n += Encoder::put(c, w + n);
      src = ahead;
    }
    return n;
  });
}

}  // namespace kx
