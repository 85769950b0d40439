// The string factory: every string the library makes, each in one block of
// exactly its size, and every XML_STRING record (newEmptyRecord).
// newTreeString makes a tree's string from spans of the scanned text
// (scanned bytes are already in their final encoding, 8-bit text or UTF-8
// made valid on input, so they are copied; wchar_t units are copied, or
// narrowed or encoded through the codec's sources), newString one from any
// codec source, newPlainText a plain zero-terminated block. An empty text
// in UTF-8, and any text in an encoding that holds none, is a record
// without data (emptyHasNoData).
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

// A record of the encoding without data: it reads as the empty text
// wherever it is read. Every XML_STRING the library hands out starts here;
// NULL when memory ran out.
inline XML_STRING *newEmptyRecord(uint32_t encoding) noexcept {
  auto *record = static_cast<XML_STRING *>(::malloc(sizeof(XML_STRING)));
  if (!record) return nullptr;
  record->Encoding = encoding;
  record->Data = nullptr;
  return record;
}

namespace detail {

// Most strings of a parsed tree: one span of bytes (or none), 8-bit or UTF-8.
inline XML_STRING *newByteString(uint32_t encoding, Span<unsigned char> span) noexcept {
  XML_STRING *record = newEmptyRecord(encoding);
  if (!record) return nullptr;
  const size_t n = span.size();
  if (n == 0 && emptyHasNoData(encoding)) return record;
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
[[gnu::noinline]] XML_STRING *newJoinedString(uint32_t encoding, const Span<Unit> *spans,
                                              size_t count) noexcept {
  Owned<XML_STRING> record(newEmptyRecord(encoding));
  if (!record) return nullptr;
  if (!isTextEncoding(encoding)) return record.release();
  // Bytes go to 8-bit and UTF-8 strings as they are, wchar_t units to wchar_t ones.
  const bool copy = isWideEncoding(encoding) == std::is_same_v<Unit, wchar_t>;
  const size_t width = unitSize(encoding);
  if (copy && count == 1) {  // most strings: one span copied
    const size_t bytes = spans[0].size() * sizeof(Unit);
    if (bytes == 0 && emptyHasNoData(encoding)) return record.release();
    auto *data = static_cast<Unit *>(::malloc(bytes + sizeof(Unit)));
    if (!data) return nullptr;
    copyRun(data, spans[0].b, spans[0].size());
    data[spans[0].size()] = 0;
    record->Data = data;
    return record.release();
  }
  size_t units = 0;
  for (size_t i = 0; i < count; ++i)
    units += copy ? spans[i].size() : measure(encoding, sourceOf(spans[i]));
  if (units == 0 && emptyHasNoData(encoding)) return record.release();
  auto *data = static_cast<unsigned char *>(::malloc((units + 1) * width));
  if (!data) return nullptr;
  unsigned char *w = data;
  for (size_t i = 0; i < count; ++i) {
    if (copy) {  // often many short pieces: a text between children
      copyRun(reinterpret_cast<Unit *>(w), spans[i].b, spans[i].size());
      w += spans[i].size() * width;
    } else {
      w += width * fill(encoding, sourceOf(spans[i]), w);
    }
  }
  memset(w, 0, width);
  record->Data = data;
  return record.release();
}

}  // namespace detail

// An XML_STRING in the encoding holding the spans. An empty text in UTF-8
// is a record without data; an encoding that holds no text gives such a
// record too.
template <class Unit>
inline XML_STRING *newTreeString(uint32_t encoding, const Span<Unit> *spans,
                                 size_t count) noexcept {
  if constexpr (std::is_same_v<Unit, unsigned char>) {
    if (count <= 1 && isByteEncoding(encoding))
      return detail::newByteString(encoding, count ? spans[0] : Span<unsigned char>{});
  }
  return detail::newJoinedString(encoding, spans, count);
}

template <class Unit>
XML_STRING *newTreeString(uint32_t encoding, Span<Unit> span) noexcept {
  return newTreeString(encoding, &span, 1);
}

// A new XML_STRING in the encoding holding src, its data block exactly the
// text plus a zero unit; NULL when memory runs out. An empty text in UTF-8
// is a record without data, as every tree string in UTF-8 is; an encoding
// that holds no text gives such a record too.
template <class Source>
XML_STRING *newString(uint32_t encoding, Source src) noexcept {
  Owned<XML_STRING> record(newEmptyRecord(encoding));
  if (!record) return nullptr;
  if (!isTextEncoding(encoding) || (emptyHasNoData(encoding) && src.done()))
    return record.release();
  void *data = newBlock(encoding, src);
  if (!data) return nullptr;
  record->Data = data;
  return record.release();
}

}  // namespace kx
