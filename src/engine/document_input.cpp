#include "engine/document_input.hpp"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/comment_removal.hpp"
#include "engine/text_units.hpp"
#include "xmlstring/codec.hpp"

namespace kx {
namespace {

bool isUtf16Mark(const unsigned char *p) noexcept {
  return (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF);
}

// Documents are mostly ASCII: 64 bytes looked at per step where SSE2 is
// there, the last few and any other target through the codec's run.
size_t longAsciiRun(const unsigned char *p, const unsigned char *end) noexcept {
  const unsigned char *q = p;
#if defined(__SSE2__)
  while (end - q >= 64) {
    const auto *v = reinterpret_cast<const __m128i *>(q);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(any)) break;
    q += 64;
  }
#endif
  return static_cast<size_t>(q - p) + asciiRun(q, end);
}

bool isValidUtf8(const unsigned char *p, const unsigned char *end) noexcept {
  while (p < end) {
    p += longAsciiRun(p, end);
    if (p < end && decodeUtf8(p, end) == kBadSequence) return false;
  }
  return true;
}

template <class Unit>
InputStatus withoutComments(const Unit *p, size_t n, DocumentText &text, const Unit *&out) noexcept {
  // '!' is rare in documents and '<' is everywhere, so openers are found by their '!'.
  const Unit *first = nullptr;
  for (const Unit *bang = p; (bang = findUnit(bang, p + n, Unit('!'))) != nullptr; ++bang) {
    if (bang > p && startsWith(bang - 1, p + n, "<!--")) {
      first = bang - 1;
      break;
    }
  }
  out = p;
  text.length = n;
  if (!first) return InputStatus::kReady;
  Unit *dst = static_cast<Unit *>(text.copy.get());
  if (dst != p) {
    dst = static_cast<Unit *>(::malloc((n + 1) * sizeof(Unit)));
    if (!dst) return InputStatus::kNoMemory;
    text.copy.reset(dst);
  }
  // Up to the first opener nothing changes. The pass starts three units
  // before it, so that an opener joined with those units by a removal is
  // seen: that is all a removal can join.
  const size_t keep = static_cast<size_t>(first - p) > 3 ? static_cast<size_t>(first - p) - 3 : 0;
  if (dst != p) memcpy(dst, p, keep * sizeof(Unit));
  size_t rest;
  const CommentsRemoved result = removeCommentsFrom(p + keep, n - keep, dst + keep, &rest);
  out = dst;
  text.length = keep + rest;
  dst[text.length] = 0;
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
    auto *units = static_cast<wchar_t *>(newBlock(XML_ENC_WCHAR, utf16Span(p + 2, utf16Units(p + 2), p[0] == 0xFE), &n));
    if (!units) return InputStatus::kNoMemory;
    text.copy.reset(units);
    InputStatus status = withoutComments<wchar_t>(units, n, text, text.units);
    return status == InputStatus::kReady && text.length == 0 ? InputStatus::kRefused : status;
  }
  if (document.Encoding == XML_ENC_UTF8 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  size_t n = strlen(reinterpret_cast<const char *>(p));
  if (document.Encoding == XML_ENC_UTF8 && !isValidUtf8(p, p + n)) {
    auto *valid = static_cast<unsigned char *>(newBlock(XML_ENC_UTF8, utf8Span(p, n), &n));
    if (!valid) return InputStatus::kNoMemory;
    text.copy.reset(valid);
    p = valid;
  }
  InputStatus status = withoutComments(p, n, text, text.bytes);
  return status == InputStatus::kReady && text.length == 0 ? InputStatus::kRefused : status;
}

}  // namespace kx
