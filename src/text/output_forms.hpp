// The three output forms of text (8-bit, UTF-8, wchar_t): unit type, tag,
// how many units a character takes and how one is put. The bounded copy
// below and the writer's output are written over them; a runtime tag is
// turned into a form once per call, so that every loop runs on one fixed
// unit type and encoding.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/codec.hpp"

namespace kx {

struct Char8Form {
  using Unit = unsigned char;
  static constexpr uint32_t kTag = XML_ENC_CHAR8;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t count(uint32_t) noexcept { return 1; }
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = narrowTo8(c), 1; }
};
struct Utf8Form {
  using Unit = unsigned char;
  static constexpr uint32_t kTag = XML_ENC_UTF8;
  static constexpr size_t kMaxUnitsPerChar = 6;
  static size_t count(uint32_t c) noexcept { return utf8Size(c); }
  static size_t put(uint32_t c, Unit *out) noexcept { return encodeUtf8(c, out); }
};
struct WideForm {
  using Unit = wchar_t;
  static constexpr uint32_t kTag = XML_ENC_WCHAR;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t count(uint32_t) noexcept { return 1; }
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = static_cast<wchar_t>(c), 1; }
};

// Calls f(Form{}) for tag 1, 2 or 4; the caller has checked the tag.
template <class F>
decltype(auto) withOutputForm(uint32_t tag, F &&f) noexcept {
  switch (tag) {
    case XML_ENC_UTF8:
      return f(Utf8Form{});
    case XML_ENC_WCHAR:
      return f(WideForm{});
    default:
      return f(Char8Form{});
  }
}

// Writes whole characters of src while they fit in budget target units and
// returns the units written; a character that would not fit whole ends the
// copy, so a bounded copy never leaves half a UTF-8 sequence.
template <class Source>
size_t fillUpTo(uint32_t tag, Source src, void *out, size_t budget) noexcept {
  return withOutputForm(tag, [&](auto form) {
    using Form = decltype(form);
    auto *w = static_cast<typename Form::Unit *>(out);
    size_t n = 0;
    while (!src.done()) {
      Source ahead = src;
      const uint32_t c = ahead.next();
      if (Form::count(c) > budget - n) break;
      n += Form::put(c, w + n);
      src = ahead;
    }
    return n;
  });
}

}  // namespace kx
