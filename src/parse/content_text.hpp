// An element's own text is the run of pieces between its children, trimmed
// once at its two ends the way trimWhiteSpace2 trims: spaces, then tabs,
// then spaces again, each pass from the front and from the back.
#pragma once

#include "text/text_units.hpp"

namespace kx {

// Trims the sequence pieces[0..count) in place (the first and last pieces
// are clipped, whole pieces dropped by moving the range). Returns the
// number of pieces left, starting at pieces + *first.
template <class Unit>
inline Span<Unit> trimSpan(Span<Unit> s) noexcept;

template <class Unit>
size_t trimSeveral(Span<Unit> *pieces, size_t count, size_t *first) noexcept;

template <class Unit>
inline size_t trimPieces(Span<Unit> *pieces, size_t count, size_t *first) noexcept {
  *first = 0;
  if (count == 1) {  // a leaf's text, inline: most elements are leaves
    pieces[0] = trimSpan(pieces[0]);
    return pieces[0].empty() ? 0 : 1;
  }
  return trimSeveral(pieces, count, first);
}

// Any other count.
template <class Unit>
[[gnu::noinline]] size_t trimSeveral(Span<Unit> *pieces, size_t count, size_t *first) noexcept {
  // A position in the sequence: piece index and pointer within it.
  size_t fi = 0, bi = count;  // the back position is an end: pieces[bi - 1].e side
  const Unit *fp = count ? pieces[0].b : nullptr;
  const Unit *bp = count ? pieces[count - 1].e : nullptr;
  for (const Unit c : {Unit(' '), Unit('\t'), Unit(' ')}) {
    for (; fi < count; ++fi, fp = fi < count ? pieces[fi].b : nullptr) {
      while (fp < pieces[fi].e && *fp == c) ++fp;
      if (fp < pieces[fi].e) break;
    }
    for (; bi > 0; --bi, bp = bi > 0 ? pieces[bi - 1].e : nullptr) {
      while (bp > pieces[bi - 1].b && bp[-1] == c) --bp;
      if (bp > pieces[bi - 1].b) break;
    }
  }
  // Nothing is left when the front has passed the back.
  if (fi >= count || bi == 0 || fi > bi - 1 || (fi == bi - 1 && fp >= bp)) {
    *first = 0;
    return 0;
  }
  pieces[fi].b = fp;
  pieces[bi - 1].e = bp;
  *first = fi;
  return bi - fi;
}

// A single span trimmed the same way.
template <class Unit>
inline Span<Unit> trimSpan(Span<Unit> s) noexcept {
  // Most texts have nothing to trim at either end.
  auto trimmable = [](Unit c) { return c == Unit(' ') || c == Unit('\t'); };
  if (s.empty() || (!trimmable(s.b[0]) && !trimmable(s.e[-1]))) return s;
  for (const Unit c : {Unit(' '), Unit('\t'), Unit(' ')}) {
    while (s.b < s.e && *s.b == c) ++s.b;
    while (s.e > s.b && s.e[-1] == c) --s.e;
  }
  return s;
}

}  // namespace kx
