// An element's own text is the run of pieces between its children, trimmed
// once at its two ends by the library's trim rule (text/trimming.hpp), as
// if the pieces were one text.
#pragma once

#include "text/text_units.hpp"
#include "text/trimming.hpp"

namespace kx {

// Trims the sequence pieces[0..count) in place (the first and last pieces
// are clipped, whole pieces dropped by moving the range). Returns the
// number of pieces left, starting at pieces + *first.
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
  for (const Unit c : kTrimOrder<Unit>) {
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

}  // namespace kx
