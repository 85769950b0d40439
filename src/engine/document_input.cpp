#include "engine/document_input.hpp"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "engine/comment_removal.hpp"
#include "engine/text_units.hpp"
#include "xmlstring/codec.hpp"

namespace kx {
namespace {

bool isUtf16Mark(const unsigned char *p) noexcept {
  return (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF);
}

// UTF-16 after its mark, up to a zero unit, into characters: surrogate
// pairs combined, a lone surrogate as U+FFFD.
wchar_t *decodeUtf16(const unsigned char *p, size_t *length) noexcept {
  const bool little = p[0] == 0xFF;
  p += 2;
  auto unit = [little](const unsigned char *u) -> uint32_t {
    return little ? u[0] | (u[1] << 8) : (u[0] << 8) | u[1];
  };
  size_t n = 0;
  while (unit(p + 2 * n) != 0) ++n;
  auto *out = static_cast<wchar_t *>(::malloc((n + 1) * sizeof(wchar_t)));
  if (!out) return nullptr;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = unit(p + 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      const uint32_t low = unit(p + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    out[w++] = static_cast<wchar_t>(c);
  }
  out[w] = 0;
  *length = w;
  return out;
}

bool isValidUtf8(const unsigned char *p, const unsigned char *end) noexcept {
  while (p < end) {
    while (end - p >= 8) {
      uint64_t word;
      memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    if (p < end && decodeUtf8(p, end) == kBadSequence) return false;
  }
  return true;
}

template <class Unit>
InputStatus withoutComments(const Unit *p, size_t n, DocumentText &text, const Unit *&out) noexcept {
  Finder<Unit, 5> opener("<!--");
  const Unit *first = opener.find(p, p + n);
  out = p;
  text.length = n;
  if (!first) return InputStatus::kReady;
  Unit *dst = static_cast<Unit *>(text.copy.get());
  if (dst != p) {
    dst = static_cast<Unit *>(::malloc((n + 1) * sizeof(Unit)));
    if (!dst) return InputStatus::kNoMemory;
    text.copy.reset(dst);
  }
  // Up to the first opener nothing changes.
  const size_t keep = static_cast<size_t>(first - p);
  if (dst != p) memcpy(dst, p, keep * sizeof(Unit));
  size_t rest;
  const CommentsRemoved result = removeCommentsFrom(first, n - keep, dst + keep, &rest);
  out = dst;
  text.length = keep + rest;
  return result == CommentsRemoved::kDone ? InputStatus::kReady : InputStatus::kRefused;
}

}  // namespace

InputStatus prepareDocument(const XML_STRING &document, DocumentText &text) noexcept {
  if (document.Encoding == XML_ENC_WCHAR) {
    const wchar_t *p = static_cast<const wchar_t *>(document.Data);
    if (*p == 0xFEFF) ++p;
    InputStatus status = withoutComments(p, wcslen(p), text, text.units);
    return status == InputStatus::kReady && text.length == 0 ? InputStatus::kRefused : status;
  }
  const auto *p = static_cast<const unsigned char *>(document.Data);
  if (isUtf16Mark(p)) {
    size_t n;
    wchar_t *units = decodeUtf16(p, &n);
    if (!units) return InputStatus::kNoMemory;
    text.copy.reset(units);
    InputStatus status = withoutComments<wchar_t>(units, n, text, text.units);
    return status == InputStatus::kReady && text.length == 0 ? InputStatus::kRefused : status;
  }
  if (document.Encoding == XML_ENC_UTF8 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  size_t n = strlen(reinterpret_cast<const char *>(p));
  if (document.Encoding == XML_ENC_UTF8 && !isValidUtf8(p, p + n)) {
    const Utf8Source source{p, p + n};
    const size_t units = measure(XML_ENC_UTF8, source);
    auto *valid = static_cast<unsigned char *>(::malloc(units + 1));
    if (!valid) return InputStatus::kNoMemory;
    fill(XML_ENC_UTF8, source, valid);
    valid[units] = 0;
    text.copy.reset(valid);
    p = valid;
    n = units;
  }
  InputStatus status = withoutComments(p, n, text, text.bytes);
  return status == InputStatus::kReady && text.length == 0 ? InputStatus::kRefused : status;
}

}  // namespace kx
