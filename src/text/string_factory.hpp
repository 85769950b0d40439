// The string factory: every string the library makes, each in one block of
// exactly its size. newTreeString makes a tree's string from spans of the
// scanned text (scanned bytes are already in their final form, 8-bit text
// or UTF-8 made valid on input, so they are copied; wchar_t units are
// copied, or narrowed or encoded through the codec's sources), newString
// one from any codec source, newPlainText a plain zero-terminated block.
// An empty text under UTF-8 is a record without data (emptyHasNoData).
#pragma once

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/codec.hpp"
#include "text/text_units.hpp"

namespace kx {

template <class Unit>
size_t totalUnits(const Span<Unit> *spans, size_t count) noexcept {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += spans[i].size();
  return n;
}

// The codec's source over a span, for units that must be converted.
inline Char8Source sourceOf(Span<unsigned char> s) noexcept { return {s.b, s.e}; }
inline WideSource sourceOf(Span<wchar_t> s) noexcept { return {s.b, s.e}; }

// A plain zero-terminated block of Out units holding the spans, for the
// wchar_t steps and the 8-bit version-1 tree; NULL when memory runs out.
// wchar_t units made into 8-bit text are narrowed, '?' above 0xFF.
template <class Out, class Unit>
Out *newPlainText(const Span<Unit> *spans, size_t count) noexcept {
  if constexpr (sizeof(Out) == sizeof(Unit)) {
    const size_t n = totalUnits(spans, count);
    auto *text = static_cast<Out *>(::malloc((n + 1) * sizeof(Out)));
    if (!text) return nullptr;
    Out *w = text;
    for (size_t i = 0; i < count; ++i) {
      memcpy(w, spans[i].b, spans[i].size() * sizeof(Unit));
      w += spans[i].size();
    }
    *w = 0;
    return text;
  } else {
    static_assert(sizeof(Out) == 1 && std::is_same_v<Unit, wchar_t>);
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += measure(XML_ENC_CHAR8, sourceOf(spans[i]));
    Out *text = static_cast<Out *>(::malloc(n + 1));
    if (!text) return nullptr;
    Out *w = text;
    for (size_t i = 0; i < count; ++i) w += fill(XML_ENC_CHAR8, sourceOf(spans[i]), w);
    *w = 0;
    return text;
  }
}

namespace detail {

// Most strings of a parsed tree: one span of bytes (or none) for tag 1 or 2.
inline XML_STRING *newByteString(uint32_t tag, Span<unsigned char> span) noexcept {
  auto *record = static_cast<XML_STRING *>(::malloc(sizeof(XML_STRING)));
  if (!record) return nullptr;
  record->Encoding = tag;
  record->Data = nullptr;
  const size_t n = span.size();
  if (n == 0 && emptyHasNoData(tag)) return record;
  auto *data = static_cast<unsigned char *>(::malloc(n + 1));
  if (!data) {
    ::free(record);
    return nullptr;
  }
  copyRun(data, span.b, n);
  data[n] = 0;
  record->Data = data;
  return record;
}

// Any other: several spans, or units to be converted.
template <class Unit>
[[gnu::noinline]] XML_STRING *newJoinedString(uint32_t tag, const Span<Unit> *spans,
                                              size_t count) noexcept {
  Owned<XML_STRING> record(static_cast<XML_STRING *>(::malloc(sizeof(XML_STRING))));
  if (!record) return nullptr;
  record->Encoding = tag;
  record->Data = nullptr;
  if (!hasTextForm(tag)) return record.release();
  // Bytes go to tags 1 and 2 as they are, wchar_t units to tag 4.
  const bool copy = (tag == XML_ENC_WCHAR) == std::is_same_v<Unit, wchar_t>;
  const size_t width = unitSize(tag);
  if (copy && count == 1) {  // most strings: one span copied
    const size_t bytes = spans[0].size() * sizeof(Unit);
    if (bytes == 0 && emptyHasNoData(tag)) return record.release();
    auto *data = static_cast<Unit *>(::malloc(bytes + sizeof(Unit)));
    if (!data) return nullptr;
    copyRun(data, spans[0].b, spans[0].size());
    data[spans[0].size()] = 0;
    record->Data = data;
    return record.release();
  }
  size_t units = 0;
  for (size_t i = 0; i < count; ++i)
    units += copy ? spans[i].size() : measure(tag, sourceOf(spans[i]));
  if (units == 0 && emptyHasNoData(tag)) return record.release();
  auto *data = static_cast<unsigned char *>(::malloc((units + 1) * width));
  if (!data) return nullptr;
  unsigned char *w = data;
  for (size_t i = 0; i < count; ++i) {
    if (copy) {  // often many short pieces: a text between children
      copyRun(reinterpret_cast<Unit *>(w), spans[i].b, spans[i].size());
      w += spans[i].size() * width;
    } else {
      w += width * fill(tag, sourceOf(spans[i]), w);
    }
  }
  memset(w, 0, width);
  record->Data = data;
  return record.release();
}

}  // namespace detail

// An XML_STRING of tag holding the spans. An empty text under tag 2 is a
// record without data; a tag without a text form gives such a record too.
template <class Unit>
inline XML_STRING *newTreeString(uint32_t tag, const Span<Unit> *spans, size_t count) noexcept {
  if constexpr (std::is_same_v<Unit, unsigned char>) {
    if (count <= 1 && (tag == XML_ENC_CHAR8 || tag == XML_ENC_UTF8))
      return detail::newByteString(tag, count ? spans[0] : Span<unsigned char>{});
  }
  return detail::newJoinedString(tag, spans, count);
}

template <class Unit>
XML_STRING *newTreeString(uint32_t tag, Span<Unit> span) noexcept {
  return newTreeString(tag, &span, 1);
}

// A new XML_STRING of tag (1, 2 or 4) holding src, its data block exactly
// the text plus a zero unit; NULL when memory runs out. An empty text under
// tag 2 is a record without data, as every tree string of that tag is.
template <class Source>
XML_STRING *newString(uint32_t tag, Source src) noexcept {
  Owned<XML_STRING> record(zalloc<XML_STRING>());
  if (!record) return nullptr;
  record->Encoding = tag;
  if (emptyHasNoData(tag) && src.done()) return record.release();
  void *data = newBlock(tag, src);
  if (!data) return nullptr;
  record->Data = data;
  return record.release();
}

}  // namespace kx
