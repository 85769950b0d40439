#include "parse/document_input.hpp"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "parse/comment_removal.hpp"
#include "text/byte_scan.hpp"
#include "text/codec.hpp"
#include "text/encodings.hpp"
#include "text/text_units.hpp"

namespace kx {
namespace {

bool isUtf16Mark(const unsigned char *p) noexcept {
  return (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF);
}

bool isValidUtf8(const unsigned char *p, const unsigned char *end) noexcept {
  while (p < end) {
    p += longAsciiRun(p, end);
    if (p < end && decodeUtf8(p, end) == kBadSequence) return false;
  }
  return true;
}

template <class Unit>
Status withoutComments(const Unit *p, size_t n, DocumentText &text, const Unit *&out,
                       CommentMap *map) noexcept {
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
  if (!first) return Status::kOk;
  // A copy made before is changed in place. A new one stays out of the
  // heap: a large request there first merges every small block freed
  // before, as a tree released just now leaves millions of them.
  Unit *dst = static_cast<Unit *>(text.copy.get());
  if (dst != p) {
    dst = static_cast<Unit *>(text.pages.make((n + 1) * sizeof(Unit)));
    if (!dst) return Status::kNoMemory;
  }
  // The pass starts at the text's beginning, not at the first opener: a
  // run of removals can re-join an opener from units any distance before it
  // ("x<!<!-<!--c-->-->--" joins "<!" with the dashes two removals bring).
  size_t length = 0;
  const Status result =
      map ? removeCommentsFrom(p, n, dst, &length,
                               [map](size_t o, size_t i) noexcept { return map->removed(o, i); })
          : removeCommentsFrom(p, n, dst, &length);
  out = dst;
  text.length = length;
  dst[text.length] = 0;
  if (result == Status::kNoMemory) return result;
  return result == Status::kOk ? Status::kOk : Status::kInvalid;
}

}  // namespace

Status prepareDocument(const XML_STRING &document, DocumentText &text, CommentMap *map) noexcept {
  if (isWideEncoding(document.Encoding)) {
    const wchar_t *p = static_cast<const wchar_t *>(document.Data);
    if (*p == 0xFEFF) {
      ++p;
      if (map) map->skipped = 1;
    }
    Status status = withoutComments(p, wcslen(p), text, text.units, map);
    return status == Status::kOk && text.length == 0 ? Status::kInvalid : status;
  }
  const auto *p = static_cast<const unsigned char *>(document.Data);
  if (isUtf16Mark(p)) {
    size_t n;
    auto *units = static_cast<wchar_t *>(
        newBlock(XML_ENC_WCHAR, utf16Span(p + 2, utf16Units(p + 2), p[0] == 0xFE), &n));
    if (!units) return Status::kNoMemory;
    text.copy.reset(units);
    if (map) map->mapped = false;
    Status status = withoutComments<wchar_t>(units, n, text, text.units, map);
    return status == Status::kOk && text.length == 0 ? Status::kInvalid : status;
  }
  if (isUtf8Encoding(document.Encoding) && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    p += 3;
    if (map) map->skipped = 3;
  }
  size_t n = strlen(reinterpret_cast<const char *>(p));
  if (isUtf8Encoding(document.Encoding) && !isValidUtf8(p, p + n)) {
    auto *valid = static_cast<unsigned char *>(newBlock(XML_ENC_UTF8, utf8Span(p, n), &n));
    if (!valid) return Status::kNoMemory;
    text.copy.reset(valid);
    p = valid;
    if (map) map->mapped = false;
  }
  Status status = withoutComments(p, n, text, text.bytes, map);
  return status == Status::kOk && text.length == 0 ? Status::kInvalid : status;
}

}  // namespace kx
